// The web build on a phone, as a new player meets it: pomelade-rankd serves the page and its
// boards from one origin; a fresh browser profile at 390x844 with three pixels a point, touch
// only, first over a 10 Mbit/s link with 40 ms of latency. The player types a name the way a
// phone's keyboard does (text inserted into the focused element, no key events), plays by taps,
// loses, finds the score on today's world board, reloads and finds the name and the best kept.
//
//   node web/test/phone.test.js PAGE_DIR RANKD [SHOT_DIR]
// Prints one line a check and the figures of the load (bytes before the first frame, time to it,
// a reload's bytes, frames a second); exit status 0 when every check passed.
"use strict";
const path = require("path");
const fs = require("fs");
const os = require("os");
const {spawn} = require("child_process");
const {Browser} = require("./browser.js");
const {sleep, number, checks, probe, waitRect} = require("./page.js");

const pageDir = path.resolve(process.argv[2] || "build-web/web");
const rankd = path.resolve(process.argv[3] || "build/server/pomelade-rankd");
const shotDir = path.resolve(process.argv[4] || "build-web/shots-phone");
const W = 390, H = 844, NAME = "Phoney";
const tally = checks(), check = tally.check;
const figures = [];

async function tap(b, x, y) {
  await b.send("Input.dispatchTouchEvent", {type: "touchStart", touchPoints: [{x, y}]});
  await sleep(60);
  await b.send("Input.dispatchTouchEvent", {type: "touchEnd", touchPoints: []});
}
async function tapObject(b, name) {
  const r = await waitRect(b, name);
  if (!r) throw new Error(`${name} is not on the page`);
  await tap(b, r.x + r.w / 2, r.y + r.h / 2);
  return r;
}

/// pomelade-rankd on a free port of the loopback address, serving the page; resolves to its origin.
function startRankd(dir) {
  return new Promise((resolve, reject) => {
    const child = spawn(rankd, ["--listen", "127.0.0.1:0", "--db", "sqlite:" + path.join(dir, "ranks.sqlite3"),
                                "--web-root", pageDir, "--access-log", "off"], {stdio: ["ignore", "pipe", "pipe"]});
    let out = "";
    const onData = (d) => {
      out += d;
      const m = /listening on (https?:\/\/[^\s]+)/.exec(out);
      if (m) resolve({child, origin: m[1].replace(/\/$/, "")});
    };
    child.stdout.on("data", onData);
    child.stderr.on("data", onData);
    child.on("exit", (code) => reject(new Error(`pomelade-rankd ended (${code}): ${out.slice(-400)}`)));
    setTimeout(() => reject(new Error("pomelade-rankd did not start: " + out.slice(-400))), 15000);
  });
}

/// Counts what comes over the wire from now on (compressed bytes, as the network carries them).
function countBytes(b) {
  const counter = {bytes: 0, requests: 0, urls: []};
  b.listeners.push((msg) => {
    if (msg.method === "Network.loadingFinished") {
      counter.bytes += msg.params.encodedDataLength || 0;
      counter.requests++;
    } else if (msg.method === "Network.responseReceived") {
      counter.urls.push(`${msg.params.response.status} ${msg.params.response.url.replace(/^https?:\/\/[^/]+/, "")}`);
    }
  });
  return counter;
}

async function main() {
  if (!fs.existsSync(path.join(pageDir, "index.html"))) throw new Error(`no page in ${pageDir}: run make web`);
  if (!fs.existsSync(rankd)) throw new Error(`no ${rankd}: build the desktop build first`);
  fs.rmSync(shotDir, {recursive: true, force: true});
  fs.mkdirSync(shotDir, {recursive: true});
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "pomelade-phone-"));
  const server = await startRankd(dir);
  const b = await Browser.launch({width: W, height: H});
  try {
    await b.send("Network.enable");
    await b.send("Emulation.setDeviceMetricsOverride", {width: W, height: H, deviceScaleFactor: 3, mobile: true});
    await b.send("Emulation.setTouchEmulationEnabled", {enabled: true, maxTouchPoints: 5});
    await b.send("Network.emulateNetworkConditions",
                 {offline: false, latency: 40, downloadThroughput: 10e6 / 8, uploadThroughput: 5e6 / 8});

    // The first visit, over the slow link: bytes and time until the game has drawn a frame.
    const first = countBytes(b);
    const t0 = Date.now();
    await b.goto(`${server.origin}/?arg=--seed&arg=7`);
    await b.waitFor("typeof Module !== 'undefined' && Module.calledRun === true && Module.ccall('pomelade_probe', 'string', ['string', 'string'], ['frames', '']) !== '0'",
                    120000, "the first frame");
    const firstFrameMs = Date.now() - t0, firstBytes = first.bytes;
    figures.push(`first frame after ${(firstBytes / 1e6).toFixed(2)} MB on the wire in ${(firstFrameMs / 1000).toFixed(1)} s at 10 Mbit/s and 40 ms`);
    check(firstBytes <= 4e6, "the first frame comes after at most 4 MB on the wire", `${firstBytes} bytes, ${first.requests} requests`);
    check(!first.urls.some((u) => /^404 /.test(u)), "nothing the page asks for is missing", first.urls.filter((u) => /^404/.test(u)).join(", "));
    await b.send("Network.emulateNetworkConditions", {offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1});

    // A first start asks for a name: a tap on the field gives the page's input the focus (what
    // opens a phone's keyboard), and text inserted there lands in the field.
    const field = await waitRect(b, "inputField");
    check(field !== null, "a new player is asked for a name");
    await b.screenshot(path.join(shotDir, "name.png"));
    await tapObject(b, "inputField");
    await sleep(300);
    const focused = await b.eval("document.activeElement && document.activeElement.id");
    check(focused === "pomelade-text", "a tap on the name field focuses a text input of the page (the phone's keyboard opens)", String(focused));
    await b.send("Input.insertText", {text: NAME});
    await sleep(400);
    const typed = (await probe(b, "texts", "inputField")) || [];
    check(typed.includes(NAME), "text typed on the phone's keyboard reaches the field", JSON.stringify(typed));
    await b.screenshot(path.join(shotDir, "name-typed.png"));
    await tapObject(b, "btn_Ensure");
    await sleep(800);
    check((await probe(b, "rect", "inputField")) === null, "OK takes the name and closes the popup");
    check(((await probe(b, "pref", "UserName")) || {}).string === NAME, "the name is in the store");

    // Play by taps until the game is lost.
    await tapObject(b, "btn_start");
    const scoreRect = await waitRect(b, "txt_score");
    check(scoreRect !== null, "a tap on Play opens the game");
    await sleep(1000);
    const left = await waitRect(b, "coll_left"), right = await waitRect(b, "coll_right");
    const mid = left && right ? (left.x + left.w + right.x) / 2 : W / 2;
    const fieldY = scoreRect.y + scoreRect.h + 340;
    const tFrames = await probe(b, "frames", ""), tf0 = Date.now();
    let lost = null, drops = 0;
    const tp = Date.now();
    for (; drops < 800 && !lost && Date.now() - tp < 300000; drops++) {
      await tap(b, mid, fieldY);
      await sleep(350);
      if (drops === 8) {
        const frames = (await probe(b, "frames", "")) - tFrames;
        figures.push(`${(frames / ((Date.now() - tf0) / 1000)).toFixed(0)} frames a second at ${W}x${H} with three pixels a point (canvas ${await b.eval("document.getElementById('canvas').width + 'x' + document.getElementById('canvas').height")})`);
        await b.screenshot(path.join(shotDir, "game.png"));
      }
      const great = await probe(b, "rect", "btn_chaInterAds");
      if (great) {
        await tap(b, great.x + great.w / 2, great.y + great.h / 2);
        await sleep(500);
      }
      lost = (await probe(b, "rect", "btn_closeLose")) || (await probe(b, "rect", "Panel_Lose"));
    }
    check(lost !== null, "a full container loses the game", `${drops} taps in ${Math.round((Date.now() - tp) / 1000)} s`);
    await sleep(1500);
    if (await probe(b, "rect", "btn_closeLose")) {
      await tapObject(b, "btn_closeLose");
      await sleep(1500);
    }
    check((await waitRect(b, "Panel_Lose", 10000)) !== null, "the lose window opens");
    const score = number(await probe(b, "text", "txt_score"));
    // Today's world board, on the lose window, once the post has landed.
    let rows = [];
    for (const until = Date.now() + 15000; Date.now() < until; await sleep(500)) {
      rows = (await probe(b, "texts", "tra_rank")) || [];
      if (rows.includes(NAME) && rows.some((t) => number(t) === score)) break;
    }
    await b.screenshot(path.join(shotDir, "lose.png"));
    check(score > 0 && rows.includes(NAME) && rows.some((t) => number(t) === score),
          "the score is on today's world board of the service that served the page", `score ${score}; rows ${JSON.stringify(rows.slice(0, 16))}`);

    // A reload: what did not change is not downloaded again; name and best are kept.
    await sleep(1500);  // the copy to the browser's storage runs after each write
    const again = countBytes(b);
    // A reload as a player makes it: what the browser keeps is asked for again with its tag.
    const reloaded = b.waitForEvent("Page.loadEventFired", 60000);
    await b.send("Page.reload", {ignoreCache: false});
    await reloaded;
    await b.waitFor("typeof Module !== 'undefined' && Module.calledRun === true", 60000, "the game to start again");
    await sleep(1500);
    figures.push(`a reload: ${again.bytes} bytes over ${again.requests} requests`);
    check(again.bytes < 100000, "a reload downloads nothing that did not change", `${again.bytes} bytes: ${again.urls.join(", ")}`);
    check((await waitRect(b, "btn_start")) !== null && (await probe(b, "rect", "inputField")) === null,
          "after a reload the welcome window is back and asks no name");
    check(((await probe(b, "pref", "UserName")) || {}).string === NAME, "after a reload the name is kept");
    const best = await probe(b, "pref", "HighestScore");
    check(best !== null && best.int >= score && score > 0, "after a reload the best score is kept", JSON.stringify(best));
    await b.screenshot(path.join(shotDir, "welcome-again.png"));

    // The tab hidden: the music's context is suspended; shown again it runs.
    const audio = "(Module.SDL2 && Module.SDL2.audioContext) ? Module.SDL2.audioContext.state : 'none'";
    await b.send("Emulation.setFocusEmulationEnabled", {enabled: false}).catch(() => {});
    await b.eval("Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => 'hidden'}); document.dispatchEvent(new Event('visibilitychange'))");
    await sleep(500);
    const hidden = await b.eval(audio);
    await b.eval("Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => 'visible'}); document.dispatchEvent(new Event('visibilitychange'))");
    await sleep(300);
    check(hidden === "suspended" || hidden === "none", "a hidden tab suspends the sound", `${hidden} while hidden, ${await b.eval(audio)} after`);

    const errors = b.console.filter((l) => /^exception:|Aborted|RuntimeError|clip .*: /.test(l));
    check(errors.length === 0, "the page ran without script errors or sounds it could not read", errors.slice(0, 3).join(" | "));
  } catch (e) {
    check(false, "the browser session", e.message);
    console.log(b.console.slice(-30).join("\n"));
  } finally {
    await b.close();
    server.child.kill("SIGTERM");
    fs.rmSync(dir, {recursive: true, force: true});
  }
  for (const f of figures) console.log(`figure: ${f}`);
  console.log(`pictures in ${shotDir}`);
  console.log(`${tally.passed} passed, ${tally.failed} failed`);
  process.exit(tally.failed === 0 ? 0 : 1);
}

process.on("beforeExit", () => {
  console.log("FAIL the test ended before its checks were done");
  process.exit(1);
});
main().catch((e) => { console.error(e); process.exit(1); });
