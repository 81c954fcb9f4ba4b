// What the browser tests share: their check lines and tally, and the questions they ask the
// running game through its probe (see engine/app/BrowserProbe.cpp).
"use strict";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
/// The digits of a text as a number (a score shown as "2,414" or "2 414"); 0 without any.
const number = (text) => Number(String(text || "").replace(/[^0-9]/g, "")) || 0;

/// One line a check, "ok" or "FAIL"; `tally.passed` and `tally.failed` count them.
function checks() {
  const tally = {passed: 0, failed: 0};
  tally.check = (ok, what, detail = "") => {
    if (ok) tally.passed++; else tally.failed++;
    console.log(`${ok ? "ok  " : "FAIL"} ${what}${detail ? " (" + detail + ")" : ""}`);
    return ok;
  };
  return tally;
}

/// The game's answer to a probe question, or null while the game has not started.
async function probe(b, what, arg) {
  const text = await b.eval(`typeof Module !== 'undefined' && Module.calledRun ? Module.ccall("pomelade_probe", "string", ["string", "string"], [${JSON.stringify(what)}, ${JSON.stringify(arg)}]) : "null"`);
  return JSON.parse(text);
}

/// Where the named object is on the page once it shows (CSS pixels), or null after the time-out.
async function waitRect(b, name, timeoutMs = 30000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const r = await probe(b, "rect", name).catch(() => null);
    if (r && r.w > 0 && r.h > 0) return r;
    if (Date.now() > until) return null;
    await sleep(100);
  }
}

module.exports = {sleep, number, checks, probe, waitRect};
