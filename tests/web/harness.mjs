// What the page tests share: a static server on 127.0.0.1 for the web build and
// Debian's Chromium driven headless through playwright-core.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';
import { chromium } from 'playwright-core';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
};

// Serves root on an ephemeral port of 127.0.0.1; resolves to { url, close }.
export function serve(root) {
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = normalize(join(root, path === '/' ? 'index.html' : path));
    if (!file.startsWith(normalize(root) + sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      response.writeHead(200, { 'Content-Type': kTypes[extname(file)] || 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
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
export async function openPage(browser, viewport) {
  const page = await browser.newPage({ viewport });
  const lines = [];
  page.on('console', (message) => {
    lines.push(message.text());
    if (process.env.LOCKSTEP_WEB_VERBOSE)
      console.error('page: ' + message.text());
  });
  page.on('pageerror', (error) => lines.push('pageerror: ' + error.message));
  return { page, lines };
}
