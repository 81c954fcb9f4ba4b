// Runs inside the game's module before main(): the lasting storage, the command line from the
// page's address, the clipboard rules of browsers. (Audio wakes on the first gesture through
// SDL's own call, see Web.cmake.)
(function() {
  // Progress lives in the browser's IndexedDB through IDBFS, mounted where the game keeps its data
  // (XDG_DATA_HOME/pomelade) and loaded before main() runs, so the first read sees the last run.
  var dataHome = "/persist";
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function() {
    ENV.XDG_DATA_HOME = dataHome;
    FS.mkdir(dataHome);
    FS.mount(IDBFS, {}, dataHome);
    addRunDependency("pomelade-storage");
    FS.syncfs(true, function(err) {
      if (err) console.error("pomelade: the saved progress could not be read (" + (err.errno !== undefined ? "error " + err.errno : err) + "); starting without it");
      removeRunDependency("pomelade-storage");
    });
  });

  // ?arg=--seed&arg=7 (each arg one word of the command line); the page passes nothing else.
  if (typeof location !== "undefined") {
    var args = new URLSearchParams(location.search).getAll("arg");
    if (args.length) Module.arguments = args;
  }

  // What the player pastes into the page is what the game pastes (reading the clipboard itself
  // needs a permission prompt).
  document.addEventListener("paste", function(e) {
    if (e.clipboardData) Module.pomeladeClipboard = e.clipboardData.getData("text/plain");
  });

  // A tab being hidden may be the last moment it has: copy the data folder once more.
  document.addEventListener("visibilitychange", function() {
    if (document.visibilityState === "hidden" && typeof FS !== "undefined" && Module.calledRun)
      FS.syncfs(false, function(err) { if (err) console.error("pomelade: saving progress as the tab closes failed"); });
  });
})();
