// The web build in headless Chromium: its stills against the native build's at
// the same show times and step, the start on a gesture, the keys that end the
// show, and the options the address passes on.
//
// Environment: LOCKSTEP_WEB_SITE (the build-web folder), LOCKSTEP_NATIVE_STILLS
// (the native `lockstep --frames 31,110,169.5,242 --step 100 --out DIR`), and
// LOCKSTEP_WEB_OUT, where the page's stills and their difference pictures are
// left for a person to look at.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';

import { launchChromium, openPage, serve } from './harness.mjs';

const siteFolder = process.env.LOCKSTEP_WEB_SITE;
const nativeFolder = process.env.LOCKSTEP_NATIVE_STILLS;
const outFolder = process.env.LOCKSTEP_WEB_OUT || 'web-stills';

// The stills of one run: the show's times in seconds and its virtual step in ms.
const kStillTimes = ['31', '110', '169.5', '242'];
const kStepMs = 100;
// Mean absolute difference per channel (0-255) allowed between the page's still
// and the native one. Both rasterisers cover the same pixels and the shaders
// are the same; what differs is arithmetic: SwiftShader and llvmpipe round
// interpolated colours and texture filtering a little differently (a level or
// two where gradients and filtered textures are), and an edge pixel now and
// then falls the other way. A wrong texel order, a lost draw or a missing
// state shows as tens of levels over the picture.
const kMeanBound = 2.0;
// The show runs four parts' worth of stills well within this on SwiftShader.
const kStillsTimeoutMs = 10 * 60 * 1000;
const kStartTimeoutMs = 120 * 1000;

let site;
let browser;

before(async () => {
  assert.ok(siteFolder, 'LOCKSTEP_WEB_SITE names the web build folder');
  site = await serve(siteFolder);
  browser = await launchChromium();
  await mkdir(outFolder, { recursive: true });
});

after(async () => {
  if (browser)
    await browser.close();
  if (site)
    await site.close();
});

// The program's name for a still: its show time in ms, nine digits.
function stillName(seconds) {
  return `frame_${String(Math.round(Number(seconds) * 1000)).padStart(9, '0')}.png`;
}

// Runs in the page: both PNGs decoded by the browser, compared channel by
// channel; also returns a picture of where they differ (eight times amplified).
async function comparePictures([webBase64, nativeBase64]) {
  const decode = async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
                                           { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    return context.getImageData(0, 0, bitmap.width, bitmap.height);
  };
  const a = await decode(webBase64);
  const b = await decode(nativeBase64);
  if (a.width !== b.width || a.height !== b.height)
    return { sizes: [a.width, a.height, b.width, b.height] };
  const sums = [0, 0, 0];
  let far = 0;
  const diff = new ImageData(a.width, a.height);
  for (let i = 0; i < a.data.length; i += 4) {
    let worst = 0;
    for (let c = 0; c < 3; ++c) {
      const d = Math.abs(a.data[i + c] - b.data[i + c]);
      sums[c] += d;
      worst = Math.max(worst, d);
      diff.data[i + c] = Math.min(255, d * 8);
    }
    diff.data[i + 3] = 255;
    if (worst > 32)
      ++far;
  }
  const pixels = a.width * a.height;
  const canvas = new OffscreenCanvas(a.width, a.height);
  canvas.getContext('2d').putImageData(diff, 0, 0);
  const blob = await canvas.convertToBlob({ type: 'image/png' });
  const diffBytes = new Uint8Array(await blob.arrayBuffer());
  let binary = '';
  for (const byte of diffBytes)
    binary += String.fromCharCode(byte);
  return {
    width: a.width,
    height: a.height,
    mean: sums.map((s) => s / pixels),
    farShare: far / pixels,
    diffPng: btoa(binary),
  };
}

async function waitForEnd(page, timeout) {
  await page.waitForFunction(() => window.lockstep && window.lockstep.ended, null,
                             { timeout, polling: 250 });
  return page.evaluate(() => ({ status: window.lockstep.status, lines: window.lockstep.lines }));
}

test('the page draws the same stills as the native build', async () => {
  assert.ok(nativeFolder, 'LOCKSTEP_NATIVE_STILLS names the native stills');
  const { page, lines } = await openPage(browser, { width: 800, height: 600 });
  const address = `${site.url}?frames=${kStillTimes.join(',')}&step=${kStepMs}`;
  await page.goto(address);
  const run = await waitForEnd(page, kStillsTimeoutMs);
  assert.equal(run.status, 0, run.lines.join('\n'));
  const errors = lines.filter((l) => /GL_INVALID|WebGL: |pageerror|does not compile|link/i.test(l));
  assert.deepEqual(errors, [], 'no WebGL errors or shader failures');
  // What the canvas shows at the end: the last still, for people to look at.
  await page.screenshot({ path: join(outFolder, 'page_last_still.png') });
  const stills = await page.evaluate(() => {
    const out = {};
    for (const [name, bytes] of Object.entries(window.lockstep.stills)) {
      let binary = '';
      for (const byte of bytes)
        binary += String.fromCharCode(byte);
      out[name] = btoa(binary);
    }
    return out;
  });
  const report = [];
  const means = [];
  for (const seconds of kStillTimes) {
    const name = stillName(seconds);
    assert.ok(stills[name], `the page wrote ${name}`);
    await writeFile(join(outFolder, 'web_' + name), Buffer.from(stills[name], 'base64'));
    const native = await readFile(join(nativeFolder, name));
    const result = await page.evaluate(comparePictures, [stills[name], native.toString('base64')]);
    assert.ok(!result.sizes, `${name}: sizes differ ${result.sizes}`);
    await writeFile(join(outFolder, 'diff_' + name), Buffer.from(result.diffPng, 'base64'));
    const line = `${name}: mean difference R ${result.mean[0].toFixed(3)} G ${result.mean[1].toFixed(3)}` +
                 ` B ${result.mean[2].toFixed(3)}, ${(100 * result.farShare).toFixed(3)}% of pixels off by more than 32`;
    report.push(line);
    means.push([line, result.mean]);
    console.log(line);
  }
  await writeFile(join(outFolder, 'differences.txt'), report.join('\n') + '\n');
  for (const [line, mean] of means)
    assert.ok(mean.every((m) => m < kMeanBound), `${line} (bound ${kMeanBound})`);
  await page.close();
});

// A normal run: the page waits for a gesture, then the show plays until a key
// ends it. Loading the show takes a few seconds on SwiftShader; the run ends
// only by the key.
async function startShow(search) {
  const viewport = { width: 1000, height: 500 };
  const { page, lines } = await openPage(browser, viewport);
  await page.goto(site.url + search);
  await page.waitForFunction(() => {
    const m = document.getElementById('message');
    return m && !m.hidden && /click or press a key/i.test(m.textContent);
  }, null, { timeout: kStartTimeoutMs });
  const waiting = await page.evaluate(() => window.lockstep.started);
  assert.equal(waiting, false, 'nothing starts before the gesture');
  await page.click('#message');
  // callMain returns once the show's start-up is done and its loop is set.
  await page.waitForFunction(() => window.lockstep.started, null, { timeout: kStartTimeoutMs });
  return { page, lines, viewport };
}

// key, address, whether the music is to play (its audio context running).
const kEndCases = [
  ['Escape', '', true],
  ['F12', '?mute', false],
];

for (const [key, search, music] of kEndCases) {
  test(`${key} ends the show the page started on a click (${search || 'with music'})`, async () => {
    const { page, lines, viewport } = await startShow(search);
    // The canvas is the page's window: its drawing buffer follows the page's size.
    const size = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      return [c.width, c.height, window.devicePixelRatio];
    });
    assert.deepEqual(size, [viewport.width * size[2], viewport.height * size[2], size[2]]);
    // A few frames of the running show, then the key.
    await page.evaluate(() => new Promise((done) => {
      let left = 10;
      const tick = () => (--left > 0 ? requestAnimationFrame(tick) : done());
      requestAnimationFrame(tick);
    }));
    assert.equal(await page.evaluate(() => window.lockstep.ended), false, lines.join('\n'));
    const audio = await page.evaluate(() => {
      const sdl = window.Module && Module.SDL2;
      return sdl && sdl.audioContext ? sdl.audioContext.state : 'none';
    });
    assert.equal(audio, music ? 'running' : 'none');
    await page.keyboard.press(key);
    const run = await waitForEnd(page, kStartTimeoutMs);
    assert.equal(run.status, 0, run.lines.join('\n'));
    assert.match(await page.textContent('#message'), /the end/i);
    await page.close();
  });
}

test('options come from the address and a bad one is refused with its reason', async () => {
  const cases = [
    // search, status, a line the run must print, the still's width (stills only)
    ['?frames=1&step=1000', 0, /\/stills\/frame_000001000\.png: written/, 640],
    ['?frames=1&step=1000&scale=2', 0, /\/stills\/frame_000001000\.png: written/, 1280],
    ['?bogus', 2, /unknown option '--bogus'/],
    ['?frames=300', 2, /'300' is not a time/],
    ['?step=100', 2, /--step goes with --frames/],
  ];
  for (const [search, status, printed, width] of cases) {
    const { page } = await openPage(browser, { width: 640, height: 480 });
    await page.goto(site.url + search);
    // Stills start at once; anything else waits for its click.
    await page.waitForFunction(() => window.lockstep && (window.lockstep.ended ||
                                      !document.getElementById('message').hidden &&
                                      /click/i.test(document.getElementById('message').textContent)),
                               null, { timeout: kStartTimeoutMs });
    if (!(await page.evaluate(() => window.lockstep.ended || window.lockstep.started)))
      await page.click('#message');
    const run = await waitForEnd(page, kStartTimeoutMs);
    assert.equal(run.status, status, `${search}: ${run.lines.join('\n')}`);
    assert.ok(run.lines.some((l) => printed.test(l)), `${search}: ${run.lines.join('\n')}`);
    if (width) {
      // The PNG's IHDR holds the width in bytes 16 to 19, big-endian.
      const written = await page.evaluate(() => {
        const b = window.lockstep.stills['frame_000001000.png'];
        return b ? ((b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19]) >>> 0 : 0;
      });
      assert.equal(written, width, search);
    }
    await page.close();
  }
});
