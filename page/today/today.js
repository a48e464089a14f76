/* ---- Today: location, timetable, countdown, alerts and adhan audio ---- */
// #include today/tables.js
// #include today/location.js
// #include today/timetable.js
// #include today/own-clips.js
// #include today/alert.js
// #include today/panel.js
