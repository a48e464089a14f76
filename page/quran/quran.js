/* ---- Qur'an reader, verse player, listening schedules and the verse of the day ---- */
// #include quran/tables.js
// #include quran/state.js
// #include quran/script.js
// #include quran/reader.js
// #include quran/place.js
// #include quran/mushaf.js
// #include quran/browse.js
// #include quran/search.js
// #include quran/recite.js
// #include quran/schedule.js
// #include quran/daily.js
