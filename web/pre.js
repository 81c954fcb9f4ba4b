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

  // A phone of three pixels a point would hand the game a canvas of 1170x2532, more than it can
  // draw 60 times a second in software. SDL sizes the canvas by devicePixelRatio: the page caps
  // what it reports at two and at about 1.6 million pixels for the whole window (the game lays
  // itself out at any size; text stays sharp at two).
  (function() {
    var own = Object.getOwnPropertyDescriptor(window, "devicePixelRatio") ||
              Object.getOwnPropertyDescriptor(Object.getPrototypeOf(window), "devicePixelRatio");
    if (!own || !own.get) return;
    var real = own.get;
    try {
      Object.defineProperty(window, "devicePixelRatio", {
        configurable: true,
        get: function() {
          var ratio = real.call(window) || 1;
          var area = Math.max(1, window.innerWidth * window.innerHeight);
          return Math.max(1, Math.min(ratio, 2, Math.sqrt(1600000 / area)));
        },
      });
    } catch (e) { /* the browser keeps its own: the canvas is drawn at full density */ }
  })();

  // ?arg=--seed&arg=7 (each arg one word of the command line); the page passes nothing else.
  if (typeof location !== "undefined") {
    var args = new URLSearchParams(location.search).getAll("arg");
    if (args.length) Module.arguments = args;
  }

  // ?replay=ADDRESS plays a replay file of the same site: fetched into the file system before
  // main() and handed to the game as --replay (to watch; with ?arg=--headless&arg=--report&arg=-
  // it plays at once and prints its report on the console).
  (function() {
    if (typeof location === "undefined") return;
    var from = new URLSearchParams(location.search).get("replay");
    if (!from) return;
    var file = "/replay.pomelade";
    Module.arguments = (Module.arguments || []).concat(["--replay", file]);
    var address = new URL(from, location.href);
    // Without the file the game says it cannot read the replay, and stops.
    var bytes = (address.origin !== location.origin
      ? Promise.reject(new Error("it is not on this site"))
      : fetch(address.href, {credentials: "same-origin"}).then(function(r) {
          if (!r.ok) throw new Error("HTTP " + r.status);
          return r.arrayBuffer();
        })).catch(function(e) {
          console.error("pomelade: the replay " + from + " could not be fetched (" + e.message + ")");
          return null;
        });
    Module.preRun = Module.preRun || [];
    Module.preRun.push(function() {
      addRunDependency("pomelade-replay");
      bytes.then(function(b) {
        if (b) FS.writeFile(file, new Uint8Array(b));
        removeRunDependency("pomelade-replay");
      });
    });
  })();

  // The big faces (Chinese and Japanese, Korean, Thai) are not in the page's data: the one the
  // player's language needs is fetched beside it, at once, and put into the resource root before
  // the game starts; the others come when a text needs them (see the font list).
  (function() {
    var names = {Japanese: "ja", ChineseSimplified: "zh", ChineseTraditional: "zh", Chinese: "zh", Korean: "ko", Thai: "th"};
    var args = Module.arguments || [], lang = "";
    var at = args.indexOf("--lang");
    if (at >= 0 && at + 1 < args.length) lang = names[args[at + 1]] || "";
    else lang = String((navigator.languages && navigator.languages[0]) || navigator.language || "").split("-")[0].toLowerCase();
    if (!lang) return;
    var faces = fetch("fonts/fonts.json")
      .then(function(r) { if (!r.ok) throw new Error("HTTP " + r.status); return r.json(); })
      .then(function(list) {
        var wanted = (list.faces || []).filter(function(f) { return f.ranges && (f.languages || []).indexOf(lang) >= 0; });
        return Promise.all(wanted.map(function(f) {
          return fetch("fonts/" + encodeURIComponent(f.file))
            .then(function(r) { if (!r.ok) throw new Error("HTTP " + r.status); return r.arrayBuffer(); })
            .then(function(bytes) { return {file: f.file, bytes: new Uint8Array(bytes)}; });
        }));
      })
      .catch(function(e) { console.warn("pomelade: the fonts of the language could not be fetched (" + e.message + ")"); return []; });
    Module.preRun = Module.preRun || [];
    Module.preRun.push(function() {
      addRunDependency("pomelade-fonts");
      faces.then(function(got) {
        FS.mkdirTree("/assets/fonts");
        got.forEach(function(f) { FS.writeFile("/assets/fonts/" + f.file, f.bytes); });
        removeRunDependency("pomelade-fonts");
      });
    });
  })();

  // What the player pastes into the page is what the game pastes (reading the clipboard itself
  // needs a permission prompt).
  document.addEventListener("paste", function(e) {
    if (e.clipboardData) Module.pomeladeClipboard = e.clipboardData.getData("text/plain");
  });

  // Text entry. A canvas cannot open a phone's keyboard; a focused text element can. While the game
  // edits a field, an invisible input lies over it and holds the focus: what the keyboard types
  // there (and the composition of Chinese, Japanese or Korean) goes to the game, and the input
  // itself stays empty. Keys SDL knows (a desktop keyboard's letters, Return, Backspace) still
  // reach SDL as they always did: their text arrives through its keypress, whose default it
  // prevents, so nothing is typed twice.
  Module.pomeladeText = (function() {
    var input = null, wanted = false, composing = false, handledBackspace = false;
    function send(kind, text) {
      if (Module.calledRun) Module.ccall("pomelade_text_input", null, ["number", "string"], [kind, text || ""]);
    }
    function make() {
      input = document.createElement("input");
      input.type = "text";
      input.id = "pomelade-text";
      input.setAttribute("autocomplete", "off");
      input.setAttribute("autocorrect", "off");
      input.setAttribute("autocapitalize", "off");
      input.setAttribute("spellcheck", "false");
      input.setAttribute("enterkeyhint", "done");
      input.setAttribute("aria-label", "text");
      // 16px keeps phones from zooming into it; transparent and under the canvas's events.
      input.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;opacity:0;border:0;padding:0;" +
        "margin:0;font-size:16px;background:transparent;color:transparent;caret-color:transparent;" +
        "pointer-events:none;z-index:-1;";
      input.addEventListener("beforeinput", function(e) {
        switch (e.inputType) {
          case "insertText": case "insertFromPaste": case "insertReplacementText": {
            var text = e.data;
            if (text == null && e.dataTransfer) text = e.dataTransfer.getData("text/plain");
            e.preventDefault();
            if (!composing && text) send(0, text);
            break;
          }
          case "deleteContentBackward":
            e.preventDefault();
            if (!handledBackspace) send(2, "");
            break;
          default: break;  // the composition's own steps
        }
        handledBackspace = false;
      });
      input.addEventListener("compositionstart", function() { composing = true; });
      input.addEventListener("compositionupdate", function(e) { send(1, e.data); });
      input.addEventListener("compositionend", function(e) {
        composing = false;
        send(1, "");
        send(0, e.data);
        setTimeout(function() { input.value = ""; }, 0);
      });
      input.addEventListener("keydown", function(e) {
        handledBackspace = false;
        if (e.isComposing || e.keyCode === 229 && e.key !== "Enter" && e.key !== "Backspace") return;
        // A phone's keyboard often sends its keys without a code: SDL cannot map those.
        if (!e.code && e.key === "Enter") { e.preventDefault(); send(3, ""); }
        if (!e.code && e.key === "Backspace") { handledBackspace = true; send(2, ""); }
      });
      input.addEventListener("blur", function() { if (wanted) input.value = ""; });
      document.body.appendChild(input);
    }
    function focus() {
      if (!input) make();
      if (document.activeElement !== input) input.focus({preventScroll: true});
    }
    // Phones open the keyboard only for a focus given inside a touch: each tap while a field is
    // being edited gives it again.
    document.addEventListener("pointerup", function() { if (wanted) focus(); }, true);
    return {
      start: function(x, y, w, h) {
        wanted = true;
        if (!input) make();
        input.style.left = x + "px"; input.style.top = y + "px";
        input.style.width = Math.max(1, w) + "px"; input.style.height = Math.max(1, h) + "px";
        focus();
      },
      stop: function() {
        wanted = false;
        composing = false;
        if (input) { input.value = ""; input.blur(); }
        var canvas = document.getElementById("canvas");
        if (canvas) canvas.focus({preventScroll: true});
      },
    };
  })();

  // A hidden tab (or a phone switched to another app) gets no frames, so the game stands still
  // (the shell holds its clock too); the music must stop with it, and come back with the tab.
  var audioWasRunning = false;
  function audioContext() { return Module.SDL2 && Module.SDL2.audioContext; }
  document.addEventListener("visibilitychange", function() {
    var ctx = audioContext();
    if (document.visibilityState === "hidden") {
      audioWasRunning = !!ctx && ctx.state === "running";
      if (audioWasRunning) ctx.suspend().catch(function() {});
      // A tab being hidden may be the last moment it has: copy the data folder once more.
      if (typeof FS !== "undefined" && Module.calledRun)
        FS.syncfs(false, function(err) { if (err) console.error("pomelade: saving progress as the tab closes failed"); });
    } else if (ctx && audioWasRunning) {
      ctx.resume().catch(function() {});
    }
  });
})();
