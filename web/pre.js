// Set before the game starts, in the page and under node alike: where the game keeps
// its saves and finds its font, and how its output reaches the console.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  ENV['PARVELO_FONT'] = '/fonts/game.ttf';
  // The saves live under /saves; in the page that folder is kept in the browser's
  // storage, loaded before the game starts ('/saves' also names the store of earlier
  // builds, taken over once).
  ENV['XDG_DATA_HOME'] = '/saves';
  FS.mkdir('/saves');
  if (typeof window === 'undefined' || !Module['parveloStorage']) return;
  addRunDependency('parvelo-saves');
  Module['webStore'].open('parvelo', '/saves', function (error) {
    if (error) Module['parveloStorageFailed'](error);
    else removeRunDependency('parvelo-saves');
  }, '/saves');
});
// The page keeps the last lines of output too (Module.parveloOutput), to show them when
// a run ends.
function parveloOutput(text) {
  if (Module['parveloOutput']) Module['parveloOutput'](text);
}
if (!Module['print']) Module['print'] = function (text) { console.log(text); parveloOutput(text); };
// The standard error carries the log's plain lines too: errors are those the log marks
// and the program's own failure lines.
if (!Module['printErr']) {
  Module['printErr'] = function (text) {
    if (/^(\[error\] |parvelo: )/.test(text)) console.error(text);
    else console.warn(text);
    parveloOutput(text);
  };
}
