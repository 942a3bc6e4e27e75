// Where the rasteriser's time goes, per pass, measured from the page: every
// change of the framebuffer drawn into ends a pass, and the page waits there
// for the GPU process to have drawn everything the pass asked for, then
// timestamps it. The frame's end waits the same way (the last pass, into the
// canvas), and the time from there to the next frame's first call is the
// browser's part: taking the canvas to the compositor, presenting, waiting for
// the next animation frame. A measuring tool, not a test: the waits slow the
// show down.
//
// The wait is a readPixels of one pixel from a 1 x 1 framebuffer of the tool's
// own ("read"): the GPU process runs commands in order, so the pixel comes back
// only once all work before it is done. Chromium's WebGL finish() is a flush
// that returns at once ("finish" shows it: the work then lands on the present).
// "none" waits nowhere and gives the frame rate alone.
//
// Usage: LOCKSTEP_WEB_SITE=build-web node pass_times.mjs START_S [FRAMES] [WxH] [read|finish|none] [HEAVIEST]
import { launchChromium, openPage, serve } from './harness.mjs';

const [startS = '110', frameCount = '60', size = '1280x720', sync = 'read', heaviest = '10'] =
  process.argv.slice(2);
const [width, height] = size.split('x').map(Number);
if (!['read', 'finish', 'none'].includes(sync))
  throw new Error(`pass_times: sync must be read, finish or none, not '${sync}'`);

// Runs in the page before its own scripts.
function instrument(syncMode) {
  const ids = new WeakMap();
  let nextId = 1;
  const proto = WebGL2RenderingContext.prototype;
  const original = {};
  for (const name of ['bindFramebuffer', 'bindBuffer', 'readPixels', 'finish', 'viewport', 'clear',
                      'blitFramebuffer'])
    original[name] = proto[name];
  let readBinding = null;
  let packBuffer = null;
  let own = null;  // { framebuffer, pixel }
  const pixel = new Uint8Array(4096);
  const wait = (gl) => {
    if (syncMode === 'finish') {
      original.finish.call(gl);
      return;
    }
    if (syncMode !== 'read')
      return;
    if (!own) {
      const texture = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D, texture);
      gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGBA8, 1, 1);
      const framebuffer = gl.createFramebuffer();
      original.bindFramebuffer.call(gl, gl.READ_FRAMEBUFFER, framebuffer);
      gl.framebufferTexture2D(gl.READ_FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
      own = { framebuffer };
      // The show's texture binding is its own state cache's: put it back.
      gl.bindTexture(gl.TEXTURE_2D, null);
      original.bindFramebuffer.call(gl, gl.READ_FRAMEBUFFER, readBinding);
    }
    original.bindFramebuffer.call(gl, gl.READ_FRAMEBUFFER, own.framebuffer);
    if (packBuffer)
      original.bindBuffer.call(gl, gl.PIXEL_PACK_BUFFER, null);
    original.readPixels.call(gl, 0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
    if (packBuffer)
      original.bindBuffer.call(gl, gl.PIXEL_PACK_BUFFER, packBuffer);
    original.bindFramebuffer.call(gl, gl.READ_FRAMEBUFFER, readBinding);
  };

  let on = false;
  let current = 'canvas';
  let since = 0;
  let pass = null;
  let frame = [];
  let gapFrom = null;  // the frame's end, until the next frame's first call
  const frames = [];
  const fresh = () => ({ waited: 0, draws: 0, clears: 0, blits: 0, copies: 0, uploads: 0, uploadMB: 0, reads: 0, width: 0,
                         height: 0 });
  // The next frame's first call: waiting there takes in what the GPU process
  // did meanwhile for the present (the compositor runs on the same thread).
  const touch = (gl) => {
    if (!on || gapFrom === null)
      return;
    const before = performance.now();
    wait(gl);
    const now = performance.now();
    frame.push({ label: 'between frames', ms: now - gapFrom, ...fresh(), waited: now - before });
    frames.push(frame);
    frame = [];
    gapFrom = null;
    since = now;
  };
  const close = (gl, label = current) => {
    if (!on)
      return;
    const before = performance.now();
    wait(gl);
    const now = performance.now();
    pass.waited = now - before;
    if (pass.draws + pass.clears + pass.blits + pass.copies + pass.uploads + pass.reads > 0 || now - since > 0.05)
      frame.push({ label: frame.length === 0 ? 'start of frame' : label, ms: now - since, ...pass });
    since = now;
    pass = fresh();
  };
  // A clear or a blit is a pass of its own: waited for before and after.
  const alone = (gl, kind, call) => {
    touch(gl);
    if (!on)
      return call();
    close(gl);
    ++pass[kind];
    const result = call();
    close(gl, `${current} ${kind}`);
    return result;
  };
  proto.bindFramebuffer = function (target, framebuffer) {
    if (target === this.READ_FRAMEBUFFER || target === this.FRAMEBUFFER)
      readBinding = framebuffer;
    if (target !== this.READ_FRAMEBUFFER) {
      touch(this);
      let label = 'canvas';
      if (framebuffer) {
        if (!ids.has(framebuffer))
          ids.set(framebuffer, nextId++);
        label = 'target ' + ids.get(framebuffer);
      }
      if (label !== current) {
        close(this);
        current = label;
      }
    }
    return original.bindFramebuffer.call(this, target, framebuffer);
  };
  proto.bindBuffer = function (target, buffer) {
    if (target === this.PIXEL_PACK_BUFFER)
      packBuffer = buffer;
    return original.bindBuffer.call(this, target, buffer);
  };
  proto.viewport = function (x, y, w, h) {
    touch(this);
    if (pass) {
      pass.width = Math.max(pass.width, w);
      pass.height = Math.max(pass.height, h);
    }
    return original.viewport.call(this, x, y, w, h);
  };
  proto.clear = function (bits) {
    return alone(this, 'clears', () => original.clear.call(this, bits));
  };
  proto.blitFramebuffer = function (...args) {
    return alone(this, 'blits', () => original.blitFramebuffer.apply(this, args));
  };
  for (const copy of ['copyTexSubImage2D', 'copyTexImage2D']) {
    const copyOriginal = proto[copy];
    proto[copy] = function (...args) {
      return alone(this, 'copies', () => copyOriginal.apply(this, args));
    };
  }
  // Buffer and texture uploads and the show's own read-backs, counted where
  // they fall.
  for (const upload of ['bufferData', 'bufferSubData']) {
    const uploadOriginal = proto[upload];
    proto[upload] = function (...args) {
      touch(this);
      if (pass) {
        ++pass.uploads;
        const data = upload === 'bufferData' ? args[1] : args[2];
        const bytes = typeof data === 'number' ? data : (data && data.byteLength) || 0;
        const length = args[4];
        pass.uploadMB += (length ? length * (data.BYTES_PER_ELEMENT || 1) : bytes) / 1e6;
      }
      return uploadOriginal.apply(this, args);
    };
  }
  for (const upload of ['texImage2D', 'texSubImage2D']) {
    const uploadOriginal = proto[upload];
    proto[upload] = function (...args) {
      touch(this);
      if (pass) {
        ++pass.uploads;
        const [w, h] = upload === 'texImage2D' ? [args[3], args[4]] : [args[4], args[5]];
        if (typeof w === 'number' && typeof h === 'number')
          pass.uploadMB += (w * h * 4) / 1e6;
      }
      return uploadOriginal.apply(this, args);
    };
  }
  proto.readPixels = function (...args) {
    touch(this);
    if (pass)
      ++pass.reads;
    return original.readPixels.apply(this, args);
  };
  for (const draw of ['drawArrays', 'drawElements', 'drawArraysInstanced', 'drawElementsInstanced',
                      'drawRangeElements']) {
    const drawOriginal = proto[draw];
    if (drawOriginal)
      proto[draw] = function (...args) {
        touch(this);
        if (pass)
          ++pass.draws;
        return drawOriginal.apply(this, args);
      };
  }
  window.passTimes = {
    start() { on = true; since = performance.now(); pass = fresh(); frame = []; gapFrom = null; },
    frameEnd(gl) {
      close(gl);
      gapFrom = performance.now();
    },
    stop() { on = false; return frames; },
  };
}

const site = await serve(process.env.LOCKSTEP_WEB_SITE || 'build-web');
const browser = await launchChromium();
const { page } = await openPage(browser, { width, height });
await page.addInitScript(instrument, sync);
await page.goto(`${site.url}?mute&start=${startS}`);
await page.waitForFunction(() => window.lockstep.phase === 'waiting', null, { timeout: 300000 });
await page.click('#message');
const startMs = Number(startS) * 1000;
await page.waitForFunction((ms) => window.lockstep.frameMs >= ms, startMs, { timeout: 300000 });
const result = await page.evaluate((count) => new Promise((done) => {
  const gl = document.getElementById('canvas').getContext('webgl2');
  let frames = 0;
  const first = window.lockstep.frameMs;
  let started = 0;
  window.lockstep.onFrame = (ms) => {
    if (frames === 0) {
      // From the end of a frame, so that every measured frame is whole.
      started = performance.now();
      window.passTimes.start();
      window.passTimes.frameEnd(gl);
    } else {
      window.passTimes.frameEnd(gl);
    }
    if (frames++ === count) {
      window.lockstep.onFrame = null;
      const wallMs = performance.now() - started;
      done({ frames: count, fromMs: first, toMs: ms, wallMs, passes: window.passTimes.stop() });
    }
  };
}), Number(frameCount));

const frames = result.passes;
console.log(`show ${(result.fromMs / 1000).toFixed(2)} to ${(result.toMs / 1000).toFixed(2)} s, ` +
            `${result.frames} frames at ${size}, sync ${sync}: ` +
            `${(result.wallMs / result.frames).toFixed(1)} ms a frame, ` +
            `${(1000 * result.frames / result.wallMs).toFixed(1)} fps`);
const total = (frame) => frame.reduce((sum, pass) => sum + pass.ms, 0);
const summarise = (chosen, title) => {
  if (chosen.length === 0)
    return;
  // Passes in the order of the frame, the same label summed where a frame
  // comes back to it.
  const rows = new Map();
  for (const frame of chosen)
    for (const pass of frame) {
      const row = rows.get(pass.label) || { ms: 0, waited: 0, count: 0, draws: 0, clears: 0, blits: 0, copies: 0,
                                            uploads: 0, uploadMB: 0, reads: 0, width: 0, height: 0 };
      row.ms += pass.ms;
      row.waited += pass.waited;
      row.count += 1;
      row.draws += pass.draws;
      row.clears += pass.clears;
      row.blits += pass.blits;
      row.copies += pass.copies;
      row.uploads += pass.uploads;
      row.uploadMB += pass.uploadMB;
      row.reads += pass.reads;
      row.width = Math.max(row.width, pass.width);
      row.height = Math.max(row.height, pass.height);
      rows.set(pass.label, row);
    }
  const n = chosen.length;
  const sum = chosen.reduce((s, f) => s + total(f), 0) / n;
  console.log(`${title}: ${n} frames, ${sum.toFixed(1)} ms a frame`);
  console.log('| pass | viewport | ms a frame | of it waiting | passes | draws | clears | blits | copies | uploads (MB) | reads |');
  console.log('|---|---|---|---|---|---|---|---|---|---|---|');
  for (const [label, row] of rows)
    console.log(`| ${label} | ${row.width ? `${row.width} x ${row.height}` : '-'} | ` +
                `${(row.ms / n).toFixed(2)} | ${(row.waited / n).toFixed(2)} | ` +
                `${(row.count / n).toFixed(1)} | ` +
                `${(row.draws / n).toFixed(0)} | ${(row.clears / n).toFixed(1)} | ` +
                `${(row.blits / n).toFixed(1)} | ${(row.copies / n).toFixed(1)} | ` +
                `${(row.uploads / n).toFixed(1)} ` +
                `(${(row.uploadMB / n).toFixed(2)}) | ${(row.reads / n).toFixed(1)} |`);
};
if (sync !== 'none') {
  summarise(frames, 'all');
  const sorted = [...frames].sort((a, b) => total(b) - total(a));
  summarise(sorted.slice(0, Number(heaviest)), 'heaviest');
}
await browser.close();
await site.close();
