// The same replay plays to the same end in the browser build as on the desktop: the desktop build's
// bot plays two games in one run (the second begun by a restart), the desktop player reports each
// replay headless, and the page plays each one headless in Chromium (?replay=, --report -). Score,
// drops, ticks and the final pile must agree exactly.
//
//   node web/test/replay.test.js DESKTOP_BUILD_DIR [PAGE_DIR]      (default build-web/web)
// Exit status 0 when every check passed; each check prints one line.
"use strict";
const path = require("path");
const fs = require("fs");
const os = require("os");
const {execFileSync} = require("child_process");
const {Browser} = require("./browser.js");
const {serve} = require("../serve.js");
const {sleep, checks} = require("./page.js");

const desktop = path.resolve(process.argv[2] || "build");
const pageDir = path.resolve(process.argv[3] || "build-web/web");
const tally = checks(), check = tally.check;
const compared = ["score", "drops", "ticks", "fruits", "ended", "pile_error"];

function run(args) {
  return execFileSync(path.join(desktop, "pomelade"), args, {
    env: {...process.env, SDL_VIDEODRIVER: "", DISPLAY: "", WAYLAND_DISPLAY: ""},
    encoding: "utf8", stdio: ["ignore", "pipe", "ignore"], timeout: 120000,
  });
}

/// The page's report of the replay served at `address`, or null after the time-out.
async function pageReport(b, origin, address) {
  b.console.length = 0;
  await b.goto(`${origin}/?replay=${encodeURIComponent(address)}&arg=--headless&arg=--report&arg=-`);
  const until = Date.now() + 180000;
  while (Date.now() < until) {
    const line = b.console.find((l) => l.startsWith("{") && l.includes("\"ended\""));
    if (line) return JSON.parse(line);
    if (b.console.some((l) => /^exception:|Aborted|RuntimeError/.test(l))) break;
    await sleep(200);
  }
  console.log(b.console.slice(-20).join("\n"));
  return null;
}

async function main() {
  if (!fs.existsSync(path.join(pageDir, "index.html"))) throw new Error(`no page in ${pageDir}: run make web`);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "pomelade-web-replay-"));
  const b = await Browser.launch({width: 450, height: 800});
  let server = null;
  try {
    // More games or other seeds for a longer look: POMELADE_REPLAY_GAMES, POMELADE_REPLAY_SEED; or
    // replays of one's own (POMELADE_REPLAY_FILES, separated by colons) in place of the bot's.
    const games = Number(process.env.POMELADE_REPLAY_GAMES || 2), seed = process.env.POMELADE_REPLAY_SEED || "3";
    let files = (process.env.POMELADE_REPLAY_FILES || "").split(":").filter(Boolean).map((f) => path.resolve(f));
    if (!files.length) {
      run(["--data-dir", path.join(work, "data"), "--autoplay", String(games), "--seed", seed, "--bot-knife", "--report", "/dev/null"]);
      files = Array.from({length: games}, (_, i) => path.join(work, "data", "replays", `last-${String(i + 1).padStart(8, "0")}.replay`));
    }
    const routes = {};
    files.forEach((f, i) => { routes[`/game${i + 1}.replay`] = (req, res) => res.writeHead(200).end(fs.readFileSync(f)); });
    server = await new Promise((resolve) => { const s = serve(pageDir, 0, (port) => resolve({s, port}), routes); });
    const origin = `http://127.0.0.1:${server.port}`;
    for (let i = 0; i < files.length; ++i) {
      const mine = JSON.parse(run(["--headless", "--replay", files[i], "--report", "-"]));
      check(mine.ended === true, `game ${i + 1} replays to its end on the desktop`, JSON.stringify(mine));
      const started = Date.now();
      const page = await pageReport(b, origin, `/game${i + 1}.replay`);
      const seconds = ((Date.now() - started) / 1000).toFixed(1);
      check(page !== null, `the page reports game ${i + 1}`, page ? `${seconds} s for ${page.ticks} ticks` : "no report");
      if (!page) continue;
      const differ = compared.filter((k) => JSON.stringify(page[k]) !== JSON.stringify(mine[k]));
      check(differ.length === 0, `game ${i + 1} ends in the page as on the desktop`,
            differ.map((k) => `${k}: page ${JSON.stringify(page[k])}, desktop ${JSON.stringify(mine[k])}`).join("; ") ||
              `score ${page.score}, ${page.drops} drops, ${page.fruits} fruits`);
    }
    // A replay the page cannot fetch is reported, not played.
    b.console.length = 0;
    await b.goto(`${origin}/?replay=/missing.replay&arg=--headless&arg=--report&arg=-`);
    const until = Date.now() + 60000;
    while (Date.now() < until && !b.console.some((l) => l.includes("could not be fetched"))) await sleep(200);
    check(b.console.some((l) => l.includes("/missing.replay could not be fetched (HTTP 404)")),
          "a replay that cannot be fetched is said so", b.console.slice(-3).join(" | "));
    const errors = b.console.filter((l) => /^exception:|Aborted|RuntimeError/.test(l));
    check(errors.length === 0, "the page ran without script errors", errors.slice(0, 3).join(" | "));
  } catch (e) {
    check(false, "the browser session", e.message);
    console.log(b.console.slice(-30).join("\n"));
  } finally {
    await b.close();
    if (server) server.s.close();
    fs.rmSync(work, {recursive: true, force: true});
  }
  console.log(`${tally.passed} passed, ${tally.failed} failed`);
  process.exit(tally.failed === 0 ? 0 : 1);
}

process.on("beforeExit", () => {
  console.log("FAIL the test ended before its checks were done");
  process.exit(1);
});
main().catch((e) => { console.error(e); process.exit(1); });
