// What the page tests share: a static server on 127.0.0.1 for the web build
// (which can also fail a file on purpose, or send it slowly), the project's own
// server with its compressed copies, and Debian's Chromium driven headless
// through playwright-core.
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.json': 'application/json',
};

// What the server does to a file instead of sending it whole, by its name:
// { missing: true } answers 404; { cutTo: n } sends only its first n bytes, as
// if the file on the server were that short; { dropAfter: n } announces the
// whole file and breaks the connection after n bytes; { slowChunks: k } sends it
// in k pieces, the next only once the browser has taken the one before;
// { holdAfter: n, until: promise } sends n bytes, then the rest once promise
// resolves.
function sendFile(response, body, type, fault = {}) {
  if (fault.missing) {
    response.writeHead(404).end();
    return;
  }
  if (fault.cutTo !== undefined)
    body = body.subarray(0, fault.cutTo);
  response.writeHead(200, { 'Content-Type': type, 'Content-Length': body.length });
  if (fault.dropAfter !== undefined) {
    response.write(body.subarray(0, fault.dropAfter), () => response.destroy());
    return;
  }
  if (fault.holdAfter !== undefined) {
    response.write(body.subarray(0, fault.holdAfter));
    fault.until.then(() => response.end(body.subarray(fault.holdAfter)));
    return;
  }
  const pieces = fault.slowChunks || 1;
  const size = Math.ceil(body.length / pieces);
  let at = 0;
  const next = () => {
    if (at >= body.length) {
      response.end();
      return;
    }
    const piece = body.subarray(at, at + size);
    at += size;
    // One piece a turn of the event loop once the socket took the last.
    response.write(piece, () => setImmediate(next));
  };
  next();
}

// Serves root on an ephemeral port of 127.0.0.1; resolves to { url, close }.
// faults: file name -> what to do to it (sendFile).
export function serve(root, faults = {}) {
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = normalize(join(root, path === '/' ? 'index.html' : path));
    if (!file.startsWith(normalize(root) + sep)) {
      response.writeHead(403).end();
      return;
    }
    let body;
    try {
      body = await readFile(file);
    } catch {
      response.writeHead(404).end();
      return;
    }
    sendFile(response, body, kTypes[extname(file)] || 'application/octet-stream',
             faults[path.replace(/^\//, '')]);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}

// The project's own server (scripts/serve-web) on a free port; resolves to
// { url, close }.
export function serveWithCopies(root) {
  const script = fileURLToPath(new URL('../../scripts/serve-web', import.meta.url));
  const child = spawn(script, [root, '0'], { stdio: ['ignore', 'pipe', 'ignore'] });
  return new Promise((resolve, reject) => {
    child.on('error', reject);
    child.stdout.once('data', (line) => {
      resolve({
        url: `http://127.0.0.1:${String(line).trim()}/`,
        close: () => new Promise((done) => {
          child.once('exit', done);
          child.kill();
        }),
      });
    });
  });
}

// Chromium as Debian installs it: WebGL 2 through SwiftShader (no GPU here),
// sound allowed to start, nothing fetched from the network behind our back.
export function launchChromium() {
  return chromium.launch({
    executablePath: process.env.LOCKSTEP_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: [
      '--use-angle=swiftshader',
      '--enable-unsafe-swiftshader',
      '--autoplay-policy=no-user-gesture-required',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
      '--disable-quic',
    ],
  });
}

// A page whose console lines are kept (and echoed when LOCKSTEP_WEB_VERBOSE is set).
export async function openPage(browser, viewport, options = {}) {
  const page = await browser.newPage({ viewport, ...options });
  const lines = [];
  page.on('console', (message) => {
    lines.push(message.text());
    if (process.env.LOCKSTEP_WEB_VERBOSE)
      console.error('page: ' + message.text());
  });
  page.on('pageerror', (error) => lines.push('pageerror: ' + error.message));
  return { page, lines };
}
