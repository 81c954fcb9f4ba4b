// The web build served by pomelade-rankd itself (--web-root): the page and its boards from one
// process and one origin. A player names themself, opens the leaderboard's world boards, and they
// hold the scores posted to that service (checked through the service's access log: the page's
// board requests answered 200), with a picture of it in SHOT_DIR to look at.
//
//   node web/test/rankd.test.js RANKD PAGE_DIR SHOT_DIR
// Exit status 0 when every check passed; each check prints one line.
"use strict";
const {spawn} = require("child_process");
const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const {Browser} = require("./browser.js");
const {sleep, checks, probe} = require("./page.js");

const [rankdPath, pageDir, shotDir] = process.argv.slice(2).map((p) => path.resolve(p));
const W = 450, H = 800;
const tally = checks(), check = tally.check;

async function clickObject(b, name, timeoutMs = 30000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const r = await probe(b, "rect", name).catch(() => null);
    if (r && r.w > 0 && r.h > 0) return b.click(r.x + r.w / 2, r.y + r.h / 2);
    if (Date.now() > until) throw new Error(`${name} is not on the page`);
    await sleep(100);
  }
}
function post(port, body) {
  return new Promise((resolve, reject) => {
    const req = http.request({host: "127.0.0.1", port, method: "POST", path: "/tavrin-waterrank-user02",
                              headers: {"Content-Type": "application/json;charset=utf-8"}}, (res) => {
      res.resume();
      res.on("end", () => resolve(res.statusCode));
    });
    req.on("error", reject);
    req.end(body);
  });
}

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "pomelade-rankd-web-"));
  fs.mkdirSync(shotDir, {recursive: true});
  const access = path.join(work, "access.log");
  const rankd = spawn(rankdPath, ["--db", `sqlite:${work}/r.sqlite3`, "--listen", "127.0.0.1:0", "--web-root", pageDir,
                                  "--access-log", access], {stdio: ["ignore", "pipe", "inherit"]});
  const port = await new Promise((resolve, reject) => {
    let out = "";
    rankd.stdout.on("data", (d) => {
      out += d;
      const m = /127\.0\.0\.1:(\d+)/.exec(out);
      if (m) resolve(Number(m[1]));
    });
    rankd.on("exit", () => reject(new Error("pomelade-rankd stopped: " + out)));
  });
  let b = null;
  try {
    for (const [id, name, score] of [["w1", "Watermelon Queen", 4180], ["w2", "Bo", 640]])
      check(await post(port, JSON.stringify({UserID: id, Username: name, Score: score, Country: "English"})) === 200,
            `the service takes ${name}'s score`);
    const origin = `http://127.0.0.1:${port}`;
    b = await Browser.launch({width: W, height: H});
    await b.send("Emulation.setDeviceMetricsOverride", {width: W, height: H, deviceScaleFactor: 1, mobile: false});
    await b.goto(`${origin}/?arg=--rank-url&arg=${encodeURIComponent(origin)}`);
    await b.waitFor("typeof Module !== 'undefined' && Module.calledRun === true", 60000, "the game to start");
    check(true, "the page loads from the service's web root");
    await sleep(3000);
    await b.screenshot(path.join(shotDir, "rankd-welcome.png"));
    await clickObject(b, "inputField");
    await sleep(200);
    await b.type("Tester");
    await sleep(200);
    await clickObject(b, "btn_Ensure");
    await sleep(800);
    await clickObject(b, "btn_rank");
    await sleep(1000);
    await clickObject(b, "btn_GRadioButton_Server");  // the world boards
    let boards = [];
    for (const until = Date.now() + 20000; Date.now() < until; await sleep(200)) {
      const log = fs.existsSync(access) ? fs.readFileSync(access, "utf8") : "";
      boards = log.split("\n").filter((l) => /"POST \/tavrin-waterrank-user02 HTTP\/1.1" 200 \d+ "[^"]*" "[^"]*HeadlessChrome/.test(l));
      if (boards.length >= 1) break;
    }
    await sleep(2000);  // the rows are drawn
    await b.screenshot(path.join(shotDir, "rankd-world-board.png"));
    check(boards.length >= 1, "the page's leaderboard asks the same service and is answered 200", `${boards.length} requests`);
  } finally {
    if (b) await b.close();
    rankd.kill("SIGTERM");
    fs.rmSync(work, {recursive: true, force: true});
  }
  console.log(`${tally.passed} passed, ${tally.failed} failed`);
  process.exit(tally.failed ? 1 : 0);
}

main().catch((e) => {
  console.log("FAIL " + e.message);
  process.exit(1);
});
