// A headless Chromium driven over the DevTools protocol on a pipe (--remote-debugging-pipe): no
// socket, no npm package, no browser download; Debian's chromium as it is installed.
"use strict";
const {spawn} = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

function findChromium() {
  for (const name of [process.env.CHROMIUM, "/usr/bin/chromium", "/usr/bin/chromium-browser", "/usr/bin/google-chrome"])
    if (name && fs.existsSync(name)) return name;
  return null;
}

class Browser {
  static async launch({width = 450, height = 800, extraArgs = []} = {}) {
    const exe = findChromium();
    if (!exe) throw new Error("no Chromium found (set CHROMIUM)");
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "pomelade-chromium-"));
    const args = [
      "--headless=new", "--remote-debugging-pipe", `--user-data-dir=${profile}`,
      "--no-first-run", "--no-default-browser-check", "--disable-extensions", "--mute-audio",
      "--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",  // software GL
      `--window-size=${width},${height}`, "--autoplay-policy=user-gesture-required",
      ...extraArgs, "about:blank",
    ];
    // Chromium's sandbox cannot start as root; only then is it switched off.
    if (process.getuid && process.getuid() === 0) args.unshift("--no-sandbox");
    const child = spawn(exe, args, {stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"]});
    const b = new Browser(child, profile);
    child.stderr.on("data", (d) => { b.stderr += d; if (b.stderr.length > 200000) b.stderr = b.stderr.slice(-100000); });
    await b.attach();
    return b;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.stderr = "";
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.console = [];
    let buffer = Buffer.alloc(0);
    child.stdio[4].on("data", (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      let end;
      while ((end = buffer.indexOf(0)) >= 0) {
        const msg = JSON.parse(buffer.subarray(0, end).toString("utf8"));
        buffer = buffer.subarray(end + 1);
        this.dispatch(msg);
      }
    });
    // A browser that goes away fails whatever waits on it (else the test would end quietly).
    this.exited = new Promise((resolve) => child.on("exit", (code, signal) => {
      this.gone = `Chromium exited (${signal || code}); its last words: ${this.stderr.slice(-600)}`;
      for (const {reject} of this.pending.values()) reject(new Error(this.gone));
      this.pending.clear();
      resolve();
    }));
  }

  dispatch(msg) {
    if (msg.id && this.pending.has(msg.id)) {
      const {resolve, reject, method} = this.pending.get(msg.id);
      this.pending.delete(msg.id);
      if (msg.error) reject(new Error(`${method}: ${msg.error.message}`));
      else resolve(msg.result);
      return;
    }
    if (msg.method === "Runtime.consoleAPICalled") {
      this.console.push(msg.params.args.map((a) => a.value !== undefined ? String(a.value) : (a.description || "")).join(" "));
    } else if (msg.method === "Runtime.exceptionThrown") {
      const d = msg.params.exceptionDetails;
      this.console.push("exception: " + ((d.exception && d.exception.description) || d.text));
    }
    for (const l of this.listeners) l(msg);
  }

  send(method, params = {}, sessionId = this.session) {
    if (this.gone) return Promise.reject(new Error(this.gone));
    const id = this.nextId++;
    const msg = {id, method, params};
    if (sessionId) msg.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, {resolve, reject, method});
      this.child.stdio[3].write(JSON.stringify(msg) + "\0");
    });
  }

  async attach() {
    const {targetInfos} = await this.send("Target.getTargets", {}, null);
    const page = targetInfos.find((t) => t.type === "page");
    const {sessionId} = await this.send("Target.attachToTarget", {targetId: page.targetId, flatten: true}, null);
    this.session = sessionId;
    await this.send("Page.enable");
    await this.send("Runtime.enable");
  }

  waitForEvent(method, timeoutMs = 30000) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => { this.listeners = this.listeners.filter((l) => l !== on); reject(new Error(`no ${method} in ${timeoutMs} ms`)); }, timeoutMs);
      const on = (msg) => {
        if (msg.method !== method) return;
        clearTimeout(timer);
        this.listeners = this.listeners.filter((l) => l !== on);
        resolve(msg.params);
      };
      this.listeners.push(on);
    });
  }

  async goto(url) {
    const loaded = this.waitForEvent("Page.loadEventFired", 60000);
    await this.send("Page.navigate", {url});
    await loaded;
  }

  async reload() {
    const loaded = this.waitForEvent("Page.loadEventFired", 60000);
    await this.send("Page.reload", {ignoreCache: true});
    await loaded;
  }

  /// The value of a JavaScript expression in the page (promises awaited).
  async eval(expression) {
    const r = await this.send("Runtime.evaluate", {expression, awaitPromise: true, returnByValue: true});
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception ? r.exceptionDetails.exception.description : r.exceptionDetails.text}`);
    return r.result.value;
  }

  /// Polls `expression` until it is truthy; its value.
  async waitFor(expression, timeoutMs = 30000, what = expression) {
    const until = Date.now() + timeoutMs;
    for (;;) {
      const v = await this.eval(expression).catch(() => undefined);
      if (v) return v;
      if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  }

  async mouse(type, x, y) {
    await this.send("Input.dispatchMouseEvent", {type, x, y, button: "left", buttons: type === "mouseReleased" ? 0 : 1, clickCount: 1});
  }
  async click(x, y) {
    await this.send("Input.dispatchMouseEvent", {type: "mouseMoved", x, y});
    await this.mouse("mousePressed", x, y);
    await new Promise((r) => setTimeout(r, 60));
    await this.mouse("mouseReleased", x, y);
  }
  /// Press at (x0, y0), move to (x1, y1) in `steps`, let go: a drag as a hand makes it.
  async drag(x0, y0, x1, y1, steps = 8) {
    await this.send("Input.dispatchMouseEvent", {type: "mouseMoved", x: x0, y: y0});
    await this.mouse("mousePressed", x0, y0);
    for (let i = 1; i <= steps; i++) {
      await new Promise((r) => setTimeout(r, 16));
      await this.send("Input.dispatchMouseEvent", {type: "mouseMoved", x: x0 + (x1 - x0) * i / steps, y: y0 + (y1 - y0) * i / steps, button: "left", buttons: 1});
    }
    await this.mouse("mouseReleased", x1, y1);
  }
  async key(key, code, keyCode, text) {
    await this.send("Input.dispatchKeyEvent", {type: "keyDown", key, code, windowsVirtualKeyCode: keyCode, text});
    await this.send("Input.dispatchKeyEvent", {type: "keyUp", key, code, windowsVirtualKeyCode: keyCode});
  }
  async type(text) {
    for (const ch of text) {
      const upper = ch.toUpperCase();
      const code = /[a-z]/i.test(ch) ? "Key" + upper : (/[0-9]/.test(ch) ? "Digit" + ch : "");
      await this.key(ch, code, upper.charCodeAt(0), ch);
    }
  }

  async screenshot(file) {
    const {data} = await this.send("Page.captureScreenshot", {format: "png"});
    fs.writeFileSync(file, Buffer.from(data, "base64"));
  }

  async close() {
    try { await this.send("Browser.close", {}, null); } catch (e) { /* already gone */ }
    const timer = setTimeout(() => this.child.kill("SIGKILL"), 5000);
    await this.exited;
    clearTimeout(timer);
    fs.rmSync(this.profile, {recursive: true, force: true});
  }
}

module.exports = {Browser, findChromium};
