// The web build played in a real headless Chromium: the page is served on the loopback address,
// a player names themself, plays, drops fruits until the score rises and the game is lost, and
// after a reload finds the name and the best score kept (the browser's lasting storage). Before
// that, the HTTP client's browser transport against routes of the same server.
//
//   node web/test/play.test.js [PAGE_DIR] [SHOT_DIR]      (defaults build-web/web, build-web/shots)
// Exit status 0 when every check passed; each check prints one line. Pictures of the welcome
// window, a game in progress and the lose window are left in SHOT_DIR to look at.
"use strict";
const path = require("path");
const fs = require("fs");
const {Browser} = require("./browser.js");
const {serve} = require("../serve.js");
const {sleep, number, checks, probe, waitRect} = require("./page.js");

const pageDir = path.resolve(process.argv[2] || "build-web/web");
const shotDir = path.resolve(process.argv[3] || "build-web/shots");
const W = 450, H = 800;
const tally = checks(), check = tally.check;
async function clickObject(b, name) {
  const r = await waitRect(b, name);
  if (!r) throw new Error(`${name} is not on the page`);
  await b.click(r.x + r.w / 2, r.y + r.h / 2);
  return r;
}

async function open(b, url) {
  await b.send("Emulation.setDeviceMetricsOverride", {width: W, height: H, deviceScaleFactor: 1, mobile: false});
  await b.goto(url);
  await b.waitFor("typeof Module !== 'undefined' && Module.calledRun === true", 60000, "the game to start");
}

async function main() {
  if (!fs.existsSync(path.join(pageDir, "index.html"))) throw new Error(`no page in ${pageDir}: run make web`);
  fs.rmSync(shotDir, {recursive: true, force: true});
  fs.mkdirSync(shotDir, {recursive: true});
  const seen = [];  // requests the HTTP routes received
  const routes = {
    "/echo": (req, res, body) => {
      seen.push({method: req.method, headers: req.headers, body});
      res.writeHead(200, {"Content-Type": "application/octet-stream"}).end(body);
    },
    "/busy": (req, res) => res.writeHead(503, {"Content-Type": "text/plain"}).end("busy, try later"),
    "/big": (req, res) => res.writeHead(200, {"Content-Type": "application/octet-stream"}).end(Buffer.alloc(2 << 20, 65)),
    "/slow": (req, res) => { const t = setTimeout(() => res.end("late"), 4000); res.on("close", () => clearTimeout(t)); },
  };
  const server = await new Promise((resolve) => { const s = serve(pageDir, 0, (port) => resolve({s, port}), routes); });
  const url = `http://127.0.0.1:${server.port}/?arg=--log&arg=--seed&arg=7`;
  const b = await Browser.launch({width: W, height: H});
  try {
    await open(b, url);

    // The HTTP client's browser transport: the same request bytes out, answers as on the desktop.
    const origin = `http://127.0.0.1:${server.port}`;
    const request = async (ask) => {
      const id = await probe(b, "post", JSON.stringify(ask));
      const until = Date.now() + 15000;
      for (;;) {
        const a = await probe(b, "answer", String(id));
        if (a !== null || Date.now() > until) return a;
        await sleep(50);
      }
    };
    const body = '{"RankID":3,"name":"Zoë 果"}';
    const echoed = await request({url: origin + "/echo", body, headers: ["Content-Type: application/json", "X-Pomelade-Check: 1"]});
    const got = seen[seen.length - 1];
    check(echoed && echoed.status === 200 && echoed.error === "" && echoed.body === body &&
          got && got.method === "POST" && got.body.toString("utf8") === body &&
          got.headers["content-type"] === "application/json" && got.headers["x-pomelade-check"] === "1",
          "a POST goes out with its bytes and headers and its answer comes back", JSON.stringify(echoed));
    const cases = [
      {what: "an error status keeps its status and body", ask: {url: origin + "/busy"},
       ok: (a) => a.status === 503 && a.body === "busy, try later" && a.error === ""},
      {what: "an answer over the cap fails the request", ask: {url: origin + "/big", maxBytes: 1 << 20},
       ok: (a) => /larger than 1048576 bytes/.test(a.error) && a.body === ""},
      {what: "a request past its time-out fails", ask: {url: origin + "/slow", timeoutMs: 500},
       ok: (a) => a.status === 0 && /timed out after 500 ms/.test(a.error)},
      {what: "an address that is not http(s) is refused", ask: {url: "ftp://127.0.0.1/x"},
       ok: (a) => a.status === 0 && /only http:\/\/ and https:\/\//.test(a.error)},
      {what: "a header with a line break is refused", ask: {url: origin + "/echo", body: "x", headers: ["X-A: 1\r\nX-B: 2"]},
       ok: (a) => a.status === 0 && /line break/.test(a.error)},
    ];
    for (const c of cases) {
      const a = await request(c.ask);
      check(a !== null && c.ok(a), c.what, JSON.stringify(a && {...a, body: a.body.length > 40 ? a.body.length + " bytes" : a.body}));
    }

    // A first visit: the welcome window asks for a name.
    const field = await waitRect(b, "inputField");
    check(field !== null, "the welcome window asks a new player for a name");
    await b.screenshot(path.join(shotDir, "welcome-name.png"));
    await clickObject(b, "inputField");
    await sleep(200);
    await b.type("Tester");
    await sleep(200);
    await clickObject(b, "btn_Ensure");
    await sleep(800);
    check((await probe(b, "rect", "inputField")) === null, "the name is taken and the popup closes");
    const named = await probe(b, "pref", "UserName");
    check(named !== null && named.string === "Tester", "the name is in the store", JSON.stringify(named));
    await b.screenshot(path.join(shotDir, "welcome.png"));

    // Play: drag the dropper to a few places and let go until two of a kind merge and the score
    // rises; then a few more for a picture of a game in progress.
    await clickObject(b, "btn_start");
    const scoreRect = await waitRect(b, "txt_score");
    check(scoreRect !== null, "Play opens the game");
    await sleep(1000);
    const left = await waitRect(b, "coll_left"), right = await waitRect(b, "coll_right");
    const x0 = left ? left.x + left.w + 30 : W * 0.2, x1 = right ? right.x - 30 : W * 0.8;
    const dropY = scoreRect.y + scoreRect.h + 140;
    let score = 0, drops = 0;
    // The dropper follows the drag by its movement, so a drag by (target - dropper) drops at target.
    const mid = (x0 + x1) / 2, spread = [0, -0.25, 0.25, 0, -0.15, 0.15];
    const dropAt = async (x) => {
      const cloud = await probe(b, "rect", "Cloud");
      const from = cloud ? cloud.x + cloud.w / 2 : mid;
      await b.drag(mid, dropY, mid + (x - from), dropY);
    };
    for (; drops < 60 && (score === 0 || drops < 4); drops++) {
      await dropAt(mid + (x1 - x0) * spread[drops % spread.length]);
      await sleep(700);
      score = number(await probe(b, "text", "txt_score"));
    }
    check(score > 0, "dropping fruits with the mouse raises the score", `score ${score} after ${drops} drops`);
    await sleep(800);
    await b.screenshot(path.join(shotDir, "game.png"));

    // Fill the container until the game is lost: the best score is kept as a game ends.
    let lost = null, more = 0;
    const t0 = Date.now();
    for (; more < 800 && !lost && Date.now() - t0 < 260000; more++) {
      // One column fills fastest. The click lands inside the container: with the mouse the
      // dropper follows the pointer over the field, and a click there drops where it points.
      await (more === 0 ? dropAt(mid) : b.click(mid, dropY + 200));
      await sleep(350);
      // A new kind of fruit is celebrated in a window of its own: Continue, as a player would.
      const great = await probe(b, "rect", "btn_chaInterAds");
      if (great) {
        if (!fs.existsSync(path.join(shotDir, "new-fruit.png"))) await b.screenshot(path.join(shotDir, "new-fruit.png"));
        await b.click(great.x + great.w / 2, great.y + great.h / 2);
        await sleep(500);
      }
      if (more === 12) await b.screenshot(path.join(shotDir, "game-pile.png"));
      lost = (await probe(b, "rect", "btn_closeLose")) || (await probe(b, "rect", "Panel_Lose"));
    }
    check(lost !== null, "a full container loses the game", `${drops + more} drops in ${Math.round((Date.now() - t0) / 1000)} s`);
    await sleep(1500);
    await b.screenshot(path.join(shotDir, "lose-offer.png"));
    if (await probe(b, "rect", "btn_closeLose")) {
      await clickObject(b, "btn_closeLose");
      await waitRect(b, "Panel_Lose", 10000);
      await sleep(1500);
    }
    check((await waitRect(b, "Panel_Lose", 10000)) !== null, "the lose window opens");
    await b.screenshot(path.join(shotDir, "lose.png"));
    score = Math.max(score, number(await probe(b, "text", "txt_score")));

    const best = number(await probe(b, "text", "txt_highest"));
    const storedBest = await probe(b, "pref", "HighestScore");
    check(storedBest !== null && storedBest.int >= score, "the best score is in the store", JSON.stringify(storedBest));
    await sleep(1500);  // the copy to the browser's storage runs after each write
    await b.reload();
    await b.waitFor("typeof Module !== 'undefined' && Module.calledRun === true", 60000, "the game to start again");
    const start = await waitRect(b, "btn_start");
    check(start !== null, "after a reload the welcome window is back");
    await sleep(1500);
    check((await probe(b, "rect", "inputField")) === null, "after a reload the name is not asked again");
    const name = await probe(b, "pref", "UserName");
    check(name !== null && name.string === "Tester", "after a reload the name is kept", JSON.stringify(name));
    const kept = await probe(b, "pref", "HighestScore");
    check(kept !== null && kept.int >= score && kept.int > 0, "after a reload the best score is kept", JSON.stringify(kept));
    const shown = number(await probe(b, "text", "txt_highest"));
    check(shown === (kept ? kept.int : -1), "the welcome window shows the kept best score", `shown ${shown}, best in game ${best}`);
    await b.screenshot(path.join(shotDir, "welcome-again.png"));

    // The page follows the tab's shape, and a finger plays as well as a mouse.
    await b.send("Emulation.setDeviceMetricsOverride", {width: 900, height: 600, deviceScaleFactor: 1, mobile: false});
    await sleep(800);
    const wide = await probe(b, "rect", "Panel_Welcome");
    check(wide && Math.abs(wide.w - 900) < 2 && Math.abs(wide.h - 600) < 2, "the game fills a wide tab", JSON.stringify(wide));
    await b.screenshot(path.join(shotDir, "welcome-wide.png"));
    await b.send("Emulation.setDeviceMetricsOverride", {width: 390, height: 844, deviceScaleFactor: 2, mobile: true});
    await b.send("Emulation.setTouchEmulationEnabled", {enabled: true, maxTouchPoints: 2});
    await sleep(800);
    const tall = await probe(b, "rect", "Panel_Welcome");
    check(tall && Math.abs(tall.w - 390) < 2 && Math.abs(tall.h - 844) < 2, "the game fills a phone's screen at twice the pixels", JSON.stringify(tall));
    const play = await waitRect(b, "btn_start");
    const tap = {x: play.x + play.w / 2, y: play.y + play.h / 2};
    await b.send("Input.dispatchTouchEvent", {type: "touchStart", touchPoints: [tap]});
    await sleep(80);
    await b.send("Input.dispatchTouchEvent", {type: "touchEnd", touchPoints: []});
    check((await waitRect(b, "txt_score", 5000)) !== null, "a tap on Play opens the game");
    await sleep(600);
    await b.screenshot(path.join(shotDir, "game-phone.png"));

    const errors = b.console.filter((l) => /^exception:|Aborted|RuntimeError/.test(l));
    check(errors.length === 0, "the page ran without script errors", errors.slice(0, 3).join(" | "));
  } catch (e) {
    check(false, "the browser session", e.message);
    console.log(b.console.slice(-30).join("\n"));
  } finally {
    await b.close();
    server.s.close();
  }
  console.log(`pictures in ${shotDir}`);
  console.log(`${tally.passed} passed, ${tally.failed} failed`);
  process.exit(tally.failed === 0 ? 0 : 1);
}

// Nothing left to wait on before the summary means something went away unnoticed: a failure.
process.on("beforeExit", () => {
  console.log("FAIL the test ended before its checks were done");
  process.exit(1);
});
main().catch((e) => { console.error(e); process.exit(1); });
