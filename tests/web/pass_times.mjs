// Where the rasteriser's time goes, per pass, measured from the page: every
// change of the framebuffer drawn into ends a pass, and the page waits there
// (gl.finish) for the GPU process to draw everything the pass asked for; the
// time of each pass and its draw calls are summed per framebuffer over the
// frames from a show time on. A measuring tool, not a test: the waits slow the
// show down.
//
// Usage: LOCKSTEP_WEB_SITE=build-web node pass_times.mjs START_S [FRAMES] [WxH]
import { launchChromium, openPage, serve } from './harness.mjs';

const [startS = '110', frameCount = '60', size = '1280x720'] = process.argv.slice(2);
const [width, height] = size.split('x').map(Number);

// Runs in the page before its own scripts.
function instrument() {
  const ids = new WeakMap();
  let nextId = 1;
  const passes = new Map();  // framebuffer name -> { ms, draws, count }
  let current = 'canvas';
  let since = 0;
  let draws = 0;
  let on = false;
  const proto = WebGL2RenderingContext.prototype;
  const finish = proto.finish;
  const close = (gl) => {
    if (!on)
      return;
    finish.call(gl);
    const now = performance.now();
    const pass = passes.get(current) || { ms: 0, draws: 0, count: 0 };
    pass.ms += now - since;
    pass.draws += draws;
    pass.count += 1;
    passes.set(current, pass);
    since = now;
    draws = 0;
  };
  const bind = proto.bindFramebuffer;
  proto.bindFramebuffer = function (target, framebuffer) {
    if (target !== this.READ_FRAMEBUFFER) {
      const name = framebuffer ? (ids.get(framebuffer) || (ids.set(framebuffer, nextId++), ids.get(framebuffer))) : 0;
      const label = name === 0 ? 'canvas' : 'target ' + name;
      if (label !== current) {
        close(this);
        current = label;
      }
    }
    return bind.call(this, target, framebuffer);
  };
  for (const draw of ['drawArrays', 'drawElements', 'drawArraysInstanced', 'drawElementsInstanced', 'drawRangeElements']) {
    const original = proto[draw];
    if (original)
      proto[draw] = function (...args) { ++draws; return original.apply(this, args); };
  }
  window.passTimes = {
    start(gl) { on = true; since = performance.now(); draws = 0; },
    frameEnd(gl) { close(gl); },
    stop() { on = false; return [...passes.entries()]; },
  };
}

const site = await serve(process.env.LOCKSTEP_WEB_SITE || 'build-web');
const browser = await launchChromium();
const { page } = await openPage(browser, { width, height });
await page.addInitScript(instrument);
await page.goto(`${site.url}?mute&start=${startS}`);
await page.waitForFunction(() => window.lockstep.phase === 'waiting', null, { timeout: 120000 });
await page.click('#message');
const startMs = Number(startS) * 1000;
await page.waitForFunction((ms) => window.lockstep.frameMs >= ms, startMs, { timeout: 300000 });
const result = await page.evaluate((count) => new Promise((done) => {
  const gl = document.getElementById('canvas').getContext('webgl2');
  let frames = 0;
  const first = window.lockstep.frameMs;
  const started = performance.now();
  window.passTimes.start(gl);
  window.lockstep.onFrame = (ms) => {
    window.passTimes.frameEnd(gl);
    if (++frames === count) {
      window.lockstep.onFrame = null;
      done({ frames, fromMs: first, toMs: ms, wallMs: performance.now() - started,
             passes: window.passTimes.stop() });
    }
  };
}), Number(frameCount));
console.log(`show ${(result.fromMs / 1000).toFixed(1)} to ${(result.toMs / 1000).toFixed(1)} s, ` +
            `${result.frames} frames at ${size}, ${(result.wallMs / result.frames).toFixed(1)} ms a frame with the waits`);
for (const [name, pass] of result.passes.sort((a, b) => b[1].ms - a[1].ms))
  console.log(`  ${name.padEnd(10)} ${(pass.ms / result.frames).toFixed(2).padStart(7)} ms a frame, ` +
              `${(pass.count / result.frames).toFixed(1)} passes, ${(pass.draws / result.frames).toFixed(0)} draws`);
await browser.close();
await site.close();
