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

import { launchChromium, openPage, serve, serveWithCopies } from './harness.mjs';
import { installTap, measureTap } from './music_tap.mjs';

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

// A normal run: the page loads, does the show's start-up and waits for a
// gesture; the click starts it. Loading the show takes a few seconds on
// SwiftShader.
async function startShow(search, viewport = { width: 1000, height: 500 }, options = {}) {
  const { page, lines } = await openPage(browser, viewport, options);
  await page.goto(site.url + search);
  await page.waitForFunction(() => {
    const m = document.getElementById('message');
    return m && !m.hidden && /click or press a key/i.test(m.textContent);
  }, null, { timeout: kStartTimeoutMs });
  const waiting = await page.evaluate(() => [window.lockstep.started, window.lockstep.frames]);
  assert.deepEqual(waiting, [false, 0], 'nothing plays before the gesture');
  await page.click('#message');
  await page.waitForFunction(() => window.lockstep.frames > 0, null, { timeout: kStartTimeoutMs });
  return { page, lines, viewport };
}

// Resolves after n frames of the page.
function frames(page, n) {
  return page.evaluate((count) => new Promise((done) => {
    let left = count;
    const tick = () => (--left > 0 ? requestAnimationFrame(tick) : done());
    requestAnimationFrame(tick);
  }), n);
}

// The context that plays the music, or 'none'.
function audioState(page) {
  return page.evaluate(() => {
    const context = window.Module && Module.music && Module.music.context;
    return context ? context.state : 'none';
  });
}

// key, address, whether the music is to play (its audio context running).
const kEndCases = [
  ['Escape', '', true],
  ['F12', '?mute', false],
  ['Escape', '?mute=1', false],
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
    await frames(page, 10);
    assert.equal(await page.evaluate(() => window.lockstep.ended), false, lines.join('\n'));
    assert.equal(await audioState(page), music ? 'running' : 'none');
    await page.keyboard.press(key);
    const run = await waitForEnd(page, kStartTimeoutMs);
    assert.equal(run.status, 0, run.lines.join('\n'));
    assert.match(await page.textContent('#title'), /the end/i);
    await page.close();
  });
}

// Where the picture lies on a screenshot: the box of its pixels that are not
// black (run in the page on a PNG).
async function pictureBox(pngBase64) {
  const bytes = Uint8Array.from(atob(pngBase64), (c) => c.charCodeAt(0));
  const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext('2d');
  context.drawImage(bitmap, 0, 0);
  const { data, width, height } = context.getImageData(0, 0, bitmap.width, bitmap.height);
  let left = width, right = -1, top = height, bottom = -1;
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      const i = 4 * (y * width + x);
      if (data[i] + data[i + 1] + data[i + 2] > 24) {
        left = Math.min(left, x);
        right = Math.max(right, x);
        top = Math.min(top, y);
        bottom = Math.max(bottom, y);
      }
    }
  return { width, height, left, right, top, bottom };
}

// Sharp by default: the drawing buffer has the screen's pixels, the show is
// drawn at the largest whole scale that fits it and shown at a whole multiple,
// centred. device pixel ratio, the picture's place in device pixels.
const kSharpCases = [
  [1, { x: 180, y: 10, width: 640, height: 480 }],
  [2, { x: 360, y: 20, width: 1280, height: 960 }],
];

for (const [ratio, want] of kSharpCases) {
  test(`at a device pixel ratio of ${ratio} the picture is drawn and shown at whole scales`, async () => {
    const viewport = { width: 1000, height: 500 };
    // The title (from 31 s) fills its picture to the edges.
    const { page } = await startShow('?start=36', viewport, { deviceScaleFactor: ratio });
    const size = await page.evaluate(() => [document.getElementById('canvas').width,
                                            document.getElementById('canvas').height]);
    assert.deepEqual(size, [viewport.width * ratio, viewport.height * ratio]);
    console.log(`canvas at a device pixel ratio of ${ratio}: ${size[0]} x ${size[1]}`);
    await page.waitForFunction(() => window.lockstep.frameMs > 37000, null, { timeout: kStartTimeoutMs });
    const shot = await page.screenshot({ path: join(outFolder, `sharp_dpr${ratio}.png`) });
    const box = await page.evaluate(pictureBox, shot.toString('base64'));
    assert.equal(box.width, size[0]);
    // Nothing drawn outside the picture's place, and the picture reaches its edges.
    assert.ok(box.left >= want.x && box.right < want.x + want.width &&
              box.top >= want.y && box.bottom < want.y + want.height, JSON.stringify(box));
    assert.ok(box.right - box.left > 0.9 * want.width, JSON.stringify(box));
    await page.close();
  });
}

test('the control bar hides while the show plays, F toggles full screen, "Play again" replays from 0', async () => {
  const { page } = await startShow('?mute');
  // The page's own timer takes the bar away; the mouse brings it back.
  await page.waitForFunction(() => document.getElementById('controls').classList.contains('away'),
                             null, { timeout: kStartTimeoutMs });
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('controls')).opacity), '0');
  await page.mouse.move(200, 200);
  await page.mouse.move(220, 210);
  assert.equal(await page.evaluate(() => document.getElementById('controls').classList.contains('away')), false);
  // ... and its timer takes it away again once the mouse is still.
  await page.waitForFunction(() => document.getElementById('controls').classList.contains('away'),
                             null, { timeout: kStartTimeoutMs });
  await page.mouse.move(240, 220);
  await page.keyboard.press('f');
  await page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: 10000 });
  await page.keyboard.press('f');
  await page.waitForFunction(() => document.fullscreenElement === null, null, { timeout: 10000 });
  assert.equal(await page.evaluate(() => window.lockstep.ended), false, 'F does not end the show');
  await page.waitForFunction(() => window.lockstep.frameMs > 3000, null, { timeout: kStartTimeoutMs });
  await page.keyboard.press('Escape');
  await waitForEnd(page, kStartTimeoutMs);
  assert.equal(await page.isVisible('#again'), true, 'the end offers "Play again"');
  // The same document plays again: a mark left on it stays, and the first frame
  // of the second run is at the show's start.
  await page.evaluate(() => {
    window.stillThisDocument = true;
    window.lockstep.onFrame = (ms) => {
      if (window.firstAgainMs === undefined)
        window.firstAgainMs = ms;
    };
  });
  await page.click('#again');
  await page.waitForFunction(() => window.firstAgainMs !== undefined && window.lockstep.frameMs > 1000,
                             null, { timeout: kStartTimeoutMs });
  const again = await page.evaluate(() => [window.stillThisDocument, window.firstAgainMs,
                                          window.lockstep.runs, window.lockstep.ended]);
  assert.equal(again[0], true, 'no reload');
  assert.ok(again[1] < 200, `the second run starts at 0, not ${again[1]} ms`);
  assert.deepEqual(again.slice(2), [2, false]);
  await page.close();
});

// ---- The player's controls ---------------------------------------------------

// The player's state as the page last heard it, with the show time of the last
// frame shown and the page's title.
function playerState(page) {
  return page.evaluate(() => ({ ...window.lockstep.player, frameMs: window.lockstep.frameMs,
                                title: document.title, bar: document.getElementById('time').textContent }));
}

// Until the seek under way (if any) has arrived and its frame is shown, paused.
async function heldAt(page, ms) {
  await page.waitForFunction((want) => {
    const p = window.lockstep.player;
    return p.paused && !p.seeking && p.nowMs === want && window.lockstep.frameMs === want;
  }, ms, { timeout: kStartTimeoutMs });
}

// The first show step (20 ms) at or after ms: where a seek lands.
const onStep = (ms) => Math.min(289980, Math.ceil(ms / 20) * 20);

// While paused, each key in turn, with where it must leave the picture: the
// keys video players use, carried out by the show through its message loop.
const kPausedKeys = [
  ['.', (at) => onStep(at + 20)],         // a frame on
  [',', (at) => at - 20],                 // a frame back
  ['ArrowRight', (at) => at + 5000],
  ['ArrowUp', (at) => at + 30000],        // into the title
  ['PageUp', () => 31000],                // the title's start
  ['PageUp', () => 0],                    // just begun: the part before
  ['PageDown', () => 31000],
  ['PageDown', () => 46000],
  ['ArrowDown', () => 16000],
  ['ArrowLeft', () => 11000],
  ['Home', () => 0],
];

test('the player\'s keys pause, step and seek the show, and the title and bar say where it is', async () => {
  const { page, lines } = await startShow('?mute');
  await page.waitForFunction(() => window.lockstep.frameMs > 2000, null, { timeout: kStartTimeoutMs });
  await page.keyboard.press(' ');
  await page.waitForFunction(() => window.lockstep.player.paused, null, { timeout: kStartTimeoutMs });
  let at = (await playerState(page)).nowMs;
  await heldAt(page, at);
  // The picture stays: no frame is shown while paused.
  const frames = await page.evaluate(() => window.lockstep.frames);
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  assert.equal(await page.evaluate(() => window.lockstep.frames), frames, 'a frame was shown while paused');
  for (const [key, where] of kPausedKeys) {
    const want = where(at);
    await page.keyboard.press(key);
    await heldAt(page, want);
    const state = await playerState(page);
    const seconds = `${Math.floor(want / 1000)}.${String(want % 1000).padStart(3, '0')} s`;
    assert.match(state.title, new RegExp(`paused - \\w+ ${seconds.replace('.', '\\.')}$`), `${key}: ${state.title}`);
    const clock = `${Math.floor(want / 60000)}:${String(Math.floor(want / 1000) % 60).padStart(2, '0')}.` +
                  String(want % 1000).padStart(3, '0');
    assert.ok(state.bar.includes(clock) && /paused/.test(state.bar), `${key}: ${state.bar}`);
    at = want;
  }
  // Space plays on from the frame held.
  await page.keyboard.press(' ');
  await page.waitForFunction((from) => !window.lockstep.player.paused && window.lockstep.frameMs > from + 500,
                             at, { timeout: kStartTimeoutMs });
  assert.equal(await page.evaluate(() => window.lockstep.ended), false, lines.join('\n'));
  await page.keyboard.press('Escape');
  const run = await waitForEnd(page, kStartTimeoutMs);
  assert.equal(run.status, 0, run.lines.join('\n'));
  await page.close();
});

test('the control bar\'s buttons and seek bar drive the show, and the keys stay the show\'s', async () => {
  const { page } = await startShow('?mute', { width: 1000, height: 560 });
  await page.waitForFunction(() => window.lockstep.frameMs > 1000, null, { timeout: kStartTimeoutMs });
  await page.mouse.move(300, 300);
  await page.mouse.move(320, 310);
  // One segment a part, named.
  const parts = await page.evaluate(() => [...document.querySelectorAll('#seekbar .part')].map((p) => p.title));
  assert.deepEqual(parts.map((t) => t.split(' ')[0]),
                   ['Letters', 'Title', 'Psycho', 'Metaballs', 'Lattice', 'Tunnel', 'Tentacles', 'Finale']);
  await page.click('#playpause');
  await page.waitForFunction(() => window.lockstep.player.paused, null, { timeout: kStartTimeoutMs });
  assert.equal(await page.textContent('#playpause'), 'Play');
  // A click in the metaballs' segment goes there, paused.
  const box = await page.evaluate(() => {
    const r = document.querySelectorAll('#seekbar .part')[3].getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  });
  await page.mouse.click(box.x, box.y);
  await page.waitForFunction(() => {
    const p = window.lockstep.player;
    return !p.seeking && window.lockstep.frameMs === p.nowMs && p.nowMs > 110000 && p.nowMs < 124000;
  }, null, { timeout: kStartTimeoutMs });
  await page.screenshot({ path: join(outFolder, 'control_bar.png') });
  // After clicks on the bar, Space is still the show's alone: it plays once,
  // not also pressing a focused button.
  await page.keyboard.press(' ');
  await page.waitForFunction(() => !window.lockstep.player.paused, null, { timeout: kStartTimeoutMs });
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  assert.equal((await playerState(page)).paused, false, 'Space pressed the button too');
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: 10000 });
  await page.close();
});

// The music heard against the picture after each control: a pause and resume,
// seeks forward and back and to a part's start; every frame kept after each
// is held to the same bound as over the whole show.
test('the music stays with the picture after a pause, a resume and seeks', async () => {
  const { page, lines } = await startShow('');
  await page.waitForFunction(() => window.lockstep.frameMs > 3000, null, { timeout: kStartTimeoutMs });
  await page.evaluate(installTap, []);
  const keep = (from) => page.evaluate((ms) => {
    window.lockstepTap.targets.push(ms + 300, ms + 1500);
    window.lockstepTap.targets.sort((a, b) => a - b);
  }, from);
  // Until a frame at or just after ms is shown (the frame shown last may still
  // be one from before a seek back).
  const played = (ms) => page.waitForFunction((until) => !window.lockstep.player.seeking &&
                                                  window.lockstep.frameMs >= until &&
                                                  window.lockstep.frameMs < until + 5000,
                                              ms, { timeout: kStartTimeoutMs });
  const steps = [[' ', true], [' ', false], ['ArrowRight', false], ['PageDown', false], ['ArrowDown', false]];
  let kept = 0;
  for (const [key, pauses] of steps) {
    await page.keyboard.press(key);
    // The show takes the key in its next turn; a seek then runs to its target.
    const turns = await page.evaluate(() => window.lockstep.turns);
    await page.waitForFunction(([p, t]) => window.lockstep.turns > t && window.lockstep.player.paused === p &&
                                           !window.lockstep.player.seeking,
                               [pauses, turns], { timeout: kStartTimeoutMs });
    if (pauses)
      continue;
    const from = (await playerState(page)).nowMs;
    await keep(from);
    kept += 2;
    await played(from + 1600);
  }
  const results = await page.evaluate(measureTap, kMusicFile);
  await page.close();
  for (const r of results)
    console.log(`after a control: show ${r.ms} ms: ` + (r.silent ? 'silent' :
                `music heard ${r.heardMs.toFixed(1)} ms, offset ${r.offsetMs.toFixed(1)} ms (fit ${r.fit.toExponential(1)})`));
  assert.equal(results.reduce((sum, r) => sum + r.targets, 0), kept, lines.join('\n'));
  for (const r of results) {
    assert.ok(!r.silent, `show ${r.ms} ms: nothing heard`);
    assert.ok(r.fit < 1e-3, `show ${r.ms} ms: the heard window is not in the music (fit ${r.fit})`);
    assert.ok(Math.abs(r.offsetMs) <= kOffsetBoundMs, `show ${r.ms} ms: offset ${r.offsetMs.toFixed(1)} ms`);
  }
});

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

// Where screenshots of the page's messages go for people to look at.
const shotsFolder = process.env.LOCKSTEP_WEB_SHOTS || outFolder;

// A page on a server of its own (faults for its files), until it says something
// final: the failure message, or the prompt.
async function openUntilSettled(search, faults = {}, prepare = null) {
  const faulty = await serve(siteFolder, faults);
  const { page, lines } = await openPage(browser, { width: 900, height: 540 });
  if (prepare)
    await page.addInitScript(prepare);
  await page.goto(faulty.url + search);
  await page.waitForFunction(() => window.lockstep && ['failed', 'waiting', 'ended'].includes(window.lockstep.phase),
                             null, { timeout: kStartTimeoutMs });
  return { page, lines, close: async () => { await page.close(); await faulty.close(); } };
}

// name, address, faults of the server, script run before the page's own, what
// the title and the detail must say.
const kFailureCases = [
  ['missing-data', '', { 'lockstep.data': { missing: true } }, null, /lockstep\.data is missing/, /build-web folder/],
  ['missing-wasm', '', { 'lockstep.wasm': { missing: true } }, null, /lockstep\.wasm is missing/, /reload/i],
  ['missing-js', '', { 'lockstep.js': { missing: true } }, null, /lockstep\.js is missing/, /reload/i],
  ['cut-data', '', { 'lockstep.data': { cutTo: 1000000 } }, null, /lockstep\.data arrived cut short/, /1000000 of its/],
  ['cut-wasm', '', { 'lockstep.wasm': { cutTo: 100000 } }, null, /lockstep\.wasm arrived cut short/, /reload/i],
  ['dropped', '', { 'lockstep.data': { dropAfter: 2000000 } }, null, /connection dropped while lockstep\.data/, /MB of \d+\.\d MB had arrived/],
  ['no-webgl2', '', {}, () => {
    const original = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === 'webgl2' ? null : original.call(this, kind, ...rest);
    };
  }, /no WebGL 2/, /hardware acceleration/],
  ['frames-abc', '?frames=abc', {}, null, /does not take/, /\?frames: 'abc' is not a time/],
  ['frames-negative', '?frames=-1', {}, null, /does not take/, /'-1' is not a time/],
  ['step-zero', '?step=0&frames=1', {}, null, /does not take/, /\?step: '0' is not a whole number/],
  ['upper-case', '?Mute', {}, null, /does not take/, /unknown option '\?Mute'.*\n.*lower case: \?mute/],
  ['switch-value', '?mute=loud', {}, null, /does not take/, /\?mute is a switch/],
  ['record', '?record=show.mp4', {}, null, /could not start/, /FFmpeg.*\n.*Reload/],
];

test('every failure is said on the page with what to do, before anything plays', async () => {
  await mkdir(shotsFolder, { recursive: true });
  for (const [name, search, faults, prepare, title, detail] of kFailureCases) {
    const { page, close } = await openUntilSettled(search, faults, prepare);
    const said = await page.evaluate(() => ({
      phase: window.lockstep.phase,
      started: window.lockstep.started,
      visible: !document.getElementById('message').hidden,
      title: document.getElementById('title').textContent,
      detail: document.getElementById('detail').textContent,
      documentTitle: document.title,
    }));
    await page.screenshot({ path: join(shotsFolder, `failure_${name}.png`) });
    assert.equal(said.phase, 'failed', `${name}: ${JSON.stringify(said)}`);
    assert.equal(said.started, false, name);
    assert.equal(said.visible, true, name);
    assert.equal(said.documentTitle, 'Lockstep (failed)', name);
    assert.match(said.title, title, `${name}: ${said.title}`);
    assert.match(said.detail, detail, `${name}: ${said.detail}`);
    assert.doesNotMatch(said.title + said.detail, /log\.txt/, name);
    await close();
  }
});

test('?help and ?version show their text on the page', async () => {
  const cases = [['?help', /\?frames T1,T2/], ['?version', /lockstep \d/]];
  for (const [search, text] of cases) {
    const { page, close } = await openUntilSettled(search);
    const shown = await page.evaluate(() => ({
      phase: window.lockstep.phase,
      visible: !document.getElementById('text').hidden,
      text: document.getElementById('text').textContent,
      title: document.getElementById('title').textContent,
    }));
    await page.screenshot({ path: join(shotsFolder, `text_${search.slice(1)}.png`) });
    assert.equal(shown.phase, 'ended', search);
    assert.equal(shown.visible, true, search);
    assert.match(shown.text, text, search);
    assert.doesNotMatch(shown.title, /the end/i, search);
    await close();
  }
});

test('loading shows each file with its bytes and percentage', async () => {
  let release;
  const until = new Promise((resolve) => { release = resolve; });
  const sizes = JSON.parse(await readFile(join(siteFolder, 'files.json'), 'utf8'));
  const held = 3000000;
  const faulty = await serve(siteFolder, { 'lockstep.data': { holdAfter: held, until } });
  const { page } = await openPage(browser, { width: 900, height: 540 });
  await page.goto(faulty.url);
  // The server holds the data part of the way: the bar stands there.
  await page.waitForFunction((h) => {
    const f = window.lockstep.files['lockstep.data'];
    return f && f.loaded >= h;
  }, held, { timeout: kStartTimeoutMs });
  const row = await page.evaluate(() => [...document.querySelectorAll('#loading .file')]
                                             .map((r) => r.textContent));
  await mkdir(shotsFolder, { recursive: true });
  await page.screenshot({ path: join(shotsFolder, 'loading.png') });
  const share = Math.floor(100 * held / sizes['lockstep.data']);
  const data = row.find((r) => r.startsWith('lockstep.data'));
  assert.ok(data, row.join(' | '));
  assert.match(data, new RegExp(`3\\.0 MB of ${(sizes['lockstep.data'] / 1e6).toFixed(1)} MB \\(${share} %\\)`));
  assert.ok(row.some((r) => /^lockstep\.wasm.*\(100 %\)/.test(r)), row.join(' | '));
  release();
  await page.waitForFunction(() => window.lockstep.phase === 'waiting', null, { timeout: kStartTimeoutMs });
  await page.close();
  await faulty.close();
});

// Bytes of the page's files on the wire: the project's server sends the
// build's brotli copies; a plain one sends the files as they are.
test('the build\'s compressed copies are sent with their encoding and the page plays from them', async () => {
  const measure = async (server) => {
    const { page } = await openPage(browser, { width: 640, height: 480 });
    const encodings = {};
    page.on('response', (r) => {
      encodings[new URL(r.url()).pathname.slice(1)] = r.headers()['content-encoding'] || 'none';
    });
    await page.goto(server.url);
    await page.waitForFunction(() => window.lockstep.phase === 'waiting', null, { timeout: kStartTimeoutMs });
    const bytes = await page.evaluate(() => {
      let sum = 0;
      for (const e of performance.getEntriesByType('resource'))
        sum += e.encodedBodySize;
      const nav = performance.getEntriesByType('navigation')[0];
      return sum + nav.encodedBodySize;
    });
    await page.close();
    return { bytes, encodings };
  };
  const copies = await serveWithCopies(siteFolder);
  let compressed;
  try {
    compressed = await measure(copies);
  } finally {
    await copies.close();
  }
  const plain = await measure(site);
  console.log(`transferred: ${plain.bytes} bytes as they are, ${compressed.bytes} bytes compressed`);
  for (const name of ['lockstep.wasm', 'lockstep.data', 'lockstep.js', 'page.js'])
    assert.equal(compressed.encodings[name], 'br', `${name}: ${JSON.stringify(compressed.encodings)}`);
  assert.equal(plain.encodings['lockstep.data'], 'none');
  assert.ok(compressed.bytes < 0.75 * plain.bytes, `${compressed.bytes} of ${plain.bytes}`);
});

// The music heard against the show time of every frame kept by the tap, at
// every part's start and every ten seconds; over the whole show at normal
// speed, and over its first parts with the processor four times slower. The
// clock reads the music as it will be heard when the frame is handed over,
// judged by the frames before; a frame that took much longer than those would
// be behind the music by what it took beyond that, so each frame is held to its
// own lateness within the bound as well. The page builds the show's shader
// variants before its prompt, so no frame of the show builds one, and a part's
// first frames are no slower than the others: every frame must be on time.
const kOffsetBoundMs = 20;
const kMusicFile = '/data/muzik/turb.mp3';

async function measureOffsets(untilMs, throttle) {
  const { page, lines } = await openPage(browser, { width: 1000, height: 500 });
  await page.goto(site.url);
  await page.waitForFunction(() => window.lockstep.phase === 'waiting', null, { timeout: kStartTimeoutMs });
  const starts = await page.evaluate(() => window.lockstep.partStartsMs);
  assert.equal(starts.length, 8);
  const targets = [150];
  for (let t = 10000; t < untilMs; t += 10000)
    targets.push(t);
  for (const start of starts)
    if (start > 0 && start < untilMs)
      targets.push(start + 50);
  await page.evaluate(installTap, targets);
  if (throttle > 1) {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: throttle });
  }
  await page.click('#message');
  await page.waitForFunction((until) => window.lockstep.frameMs >= until || window.lockstep.ended,
                             untilMs, { timeout: untilMs + kStartTimeoutMs, polling: 1000 });
  const results = await page.evaluate(measureTap, kMusicFile);
  await page.close();
  for (const r of results)
    console.log(`offset ${throttle}x: show ${r.ms} ms: ` + (r.silent ? 'silent' :
                `music heard ${r.heardMs.toFixed(1)} ms, offset ${r.offsetMs.toFixed(1)} ms ` +
                `(fit ${r.fit.toExponential(1)}), handed over ${r.late.toFixed(1)} ms late` +
                `${r.built ? ', built shaders' : ''}`));
  assert.equal(results.reduce((sum, r) => sum + r.targets, 0), targets.length, lines.join('\n'));
  for (const r of results) {
    assert.ok(!r.silent, `show ${r.ms} ms: nothing heard`);
    assert.ok(r.fit < 1e-3, `show ${r.ms} ms: the heard window is not in the music (fit ${r.fit})`);
    assert.ok(Math.abs(r.offsetMs - r.late) <= kOffsetBoundMs,
              `show ${r.ms} ms: offset ${r.offsetMs.toFixed(1)} ms, ${r.late.toFixed(1)} ms of it late`);
  }
  const onTime = results.filter((r) => Math.abs(r.offsetMs) <= kOffsetBoundMs);
  console.log(`offset ${throttle}x: ${onTime.length} of ${results.length} kept frames within ${kOffsetBoundMs} ms`);
  const built = results.filter((r) => r.built).map((r) => r.ms);
  assert.deepEqual(built, [], 'frames that built shader variants (scripts/list-shader-variants lists them)');
  assert.equal(onTime.length, results.length, `${onTime.length} of ${results.length} on time`);
}

test('the music heard stays within 20 ms of the picture over the whole show', async () => {
  await measureOffsets(289000, 1);
});

test('the music heard stays within 20 ms of the picture with the processor four times slower', async () => {
  await measureOffsets(50000, 4);
});
