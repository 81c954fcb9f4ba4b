// Serves a built page on the loopback address only: node web/serve.js DIR [PORT]
// Answers compressed (gzip) when the browser takes it, as a real host would; the types the
// browser needs for WebAssembly. Port 0 picks a free one; the address is printed on one line.
"use strict";
const http = require("http");
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const crypto = require("crypto");

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
  ".data": "application/octet-stream", ".json": "application/json", ".png": "image/png",
  ".ttf": "font/ttf",
};

/// `routes` (tests): path -> handler(req, res, bodyBuffer) answering in place of the files.
function serve(root, port, onListening, routes = {}) {
  const cache = new Map();  // file -> gzip bytes
  const server = http.createServer((req, res) => {
    const route = routes[req.url.split("?")[0]];
    if (route) {
      const chunks = [];
      req.on("data", (c) => chunks.push(c));
      req.on("end", () => route(req, res, Buffer.concat(chunks)));
      return;
    }
    let file;
    try {
      const url = new URL(req.url, "http://localhost");
      file = path.normalize(path.join(root, decodeURIComponent(url.pathname)));
    } catch (e) {
      res.writeHead(400).end();
      return;
    }
    if (!file.startsWith(path.resolve(root))) return res.writeHead(403).end();
    if (file.endsWith(path.sep)) file = path.join(file, "index.html");
    fs.readFile(file, (err, bytes) => {
      if (err) return res.writeHead(404, {"Content-Type": "text/plain"}).end("not found\n");
      // The browser keeps what it got and asks again with the tag: an unchanged file costs a
      // 304 and no bytes, a rebuilt one comes whole.
      const etag = '"' + crypto.createHash("sha256").update(bytes).digest("base64url").slice(0, 27) + '"';
      const headers = {"Content-Type": types[path.extname(file)] || "application/octet-stream", "Cache-Control": "no-cache",
                       "ETag": etag, "Vary": "Accept-Encoding"};
      if ((req.headers["if-none-match"] || "").split(/\s*,\s*/).includes(etag)) return res.writeHead(304, headers).end();
      if (/\bgzip\b/.test(req.headers["accept-encoding"] || "")) {
        if (!cache.has(file) || cache.get(file).size !== bytes.length)
          cache.set(file, {size: bytes.length, gz: zlib.gzipSync(bytes, {level: 9})});
        headers["Content-Encoding"] = "gzip";
        res.writeHead(200, headers).end(cache.get(file).gz);
      } else {
        res.writeHead(200, headers).end(bytes);
      }
    });
  });
  server.listen(port, "127.0.0.1", () => onListening(server.address().port));
  return server;
}

module.exports = {serve};

if (require.main === module) {
  const root = path.resolve(process.argv[2] || "build-web/web");
  const port = Number(process.argv[3] || 8080);
  serve(root, port, (p) => console.log(`serving ${root} on http://127.0.0.1:${p}/ (Ctrl+C stops)`));
}
