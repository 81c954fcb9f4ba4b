// Frames per second of the 100-fruit pile page in headless Chromium with software GL
// (SwiftShader), beside the desktop's frame time of the same scene (bench_pile_draw).
//   node web/test/bench.js [PAGE_DIR] [DESKTOP_BUILD_DIR]
"use strict";
const path = require("path");
const fs = require("fs");
const {execFileSync} = require("child_process");
const {Browser} = require("./browser.js");
const {serve} = require("../serve.js");

const pageDir = path.resolve(process.argv[2] || "build-web/web");
const buildDir = path.resolve(process.argv[3] || "build");
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function measure(port, extraArgs, label) {
  const b = await Browser.launch({width: 450, height: 800, extraArgs});
  try {
    await b.send("Emulation.setDeviceMetricsOverride", {width: 450, height: 800, deviceScaleFactor: 1, mobile: false});
    await b.goto(`http://127.0.0.1:${port}/bench/pile.html`);
    await b.waitFor("typeof Module !== 'undefined' && Module.calledRun === true", 120000, "the pile page to start");
    const frames = () => b.eval(`Number(Module.ccall("pomelade_probe", "string", ["string", "string"], ["frames", ""]))`);
    await sleep(3000);  // warm up
    const f0 = await frames(), t0 = Date.now();
    await sleep(10000);
    const f1 = await frames(), t1 = Date.now();
    const fps = (f1 - f0) / ((t1 - t0) / 1000);
    console.log(`page, ${label}: ${fps.toFixed(1)} frames/s (${(1000 / fps).toFixed(2)} ms a frame)`);
    fs.mkdirSync(path.join(pageDir, "..", "shots"), {recursive: true});
    await b.screenshot(path.join(pageDir, "..", "shots", "pile.png"));
    return fps;
  } finally {
    await b.close();
  }
}

(async () => {
  const server = await new Promise((resolve) => { const s = serve(pageDir, 0, (port) => resolve({s, port})); });
  try {
    await measure(server.port, [], "display-paced (60 Hz)");
    await measure(server.port, ["--disable-frame-rate-limit", "--disable-gpu-vsync"], "unpaced");
  } finally {
    server.s.close();
  }
  const native = path.join(buildDir, "bench", "bench_pile_draw");
  if (fs.existsSync(native)) {
    const out = execFileSync(native, ["--benchmark_format=console"], {encoding: "utf8"});
    const m = /median_us=([0-9.]+)(k?)/.exec(out);
    if (m) console.log(`desktop, software renderer: ${(Number(m[1]) * (m[2] ? 1000 : 1) / 1000).toFixed(2)} ms a frame (median)`);
    else console.log(out);
  } else {
    console.log(`no ${native}: make bench builds the desktop side`);
  }
})().catch((e) => { console.error(e); process.exit(1); });
