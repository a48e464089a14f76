/* ---- Qibla and nearby places ----
   Still to be filled in; the frame and the start-up already call these by name. */
function updateQibla() {}
function autoCompass() {}
function qiblaSun() {}
function renderNearby() {}
