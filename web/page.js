// The page around the show: its files fetched with their progress shown, the
// options from the address, the start-up done while the prompt waits, the start
// on the first click or key (browsers let sound start only after a gesture),
// the controls, every failure said on the page, and what the run leaves behind
// for tests and scripts (window.lockstep).
'use strict';

// In a block of its own: the program's script declares globals of its own
// (run, among others) beside this one.
{
const page = {
  message: document.getElementById('message'),
  title: document.getElementById('title'),
  loading: document.getElementById('loading'),
  detail: document.getElementById('detail'),
  text: document.getElementById('text'),
  again: document.getElementById('again'),
  controls: document.getElementById('controls'),
  playPause: document.getElementById('playpause'),
  seekBar: document.getElementById('seekbar'),
  time: document.getElementById('time'),
  fullscreen: document.getElementById('fullscreen'),
  canvas: document.getElementById('canvas'),
};

// The files the program needs besides this page, fetched by the page itself so
// that it can show their progress and name the one that fails.
const kProgramFiles = ['lockstep.wasm', 'lockstep.data'];

// What tests and scripts read: the lines the show printed, the phase the page is
// in, whether the run ended and how, its stills as PNG bytes by file name, the
// parts as chapters and their start times, the show time of the last frame
// shown (onFrame, when set, hears of every frame), the browser frames the show
// has run (turns), the player's state (the time the viewer sees, paused, a seek
// under way) and the shader variants built before the prompt.
window.lockstep = {
  args: [], lines: [], phase: 'loading', ended: false, status: null, started: false,
  stills: {}, files: {}, chapters: [], partStartsMs: [], frameMs: null, frames: 0, onFrame: null,
  runs: 0, turns: 0, player: { nowMs: 0, paused: false, seeking: false }, variantsAhead: null,
};
const run = window.lockstep;

// ---- What the page says ----------------------------------------------------

function setPhase(phase) {
  run.phase = phase;
  document.title = phase === 'ended' ? 'Lockstep (ended)' : phase === 'failed' ? 'Lockstep (failed)'
                                                                               : 'Lockstep';
  document.body.classList.toggle('playing', phase === 'playing');
}

// One message in the middle of the page: a title, a line or two of detail, a
// block of text (help), the "Play again" button; anything not given is hidden.
function say({ title = '', detail = '', text = '', again = false, failed = false,
               clickable = false, loading = false } = {}) {
  page.title.textContent = title;
  page.detail.textContent = detail;
  page.detail.hidden = detail === '';
  page.text.textContent = text;
  page.text.hidden = text === '';
  page.again.hidden = !again;
  page.loading.hidden = !loading;
  page.message.classList.toggle('failed', failed);
  page.message.classList.toggle('clickable', clickable);
  page.message.hidden = title === '' && text === '';
}

function fail(title, detail) {
  say({ title, detail, failed: true });
  run.failure = { title, detail };
  setPhase('failed');
}

function megabytes(bytes) {
  return (bytes / 1e6).toFixed(1) + ' MB';
}

// ---- Loading -----------------------------------------------------------------

function fileRow(name) {
  const row = document.createElement('div');
  row.className = 'file';
  row.innerHTML = '<span class="name"></span><span class="count"></span><div class="bar"><div></div></div>';
  row.querySelector('.name').textContent = name;
  page.loading.appendChild(row);
  return {
    show(loaded, total) {
      run.files[name] = { loaded, total };
      const share = total > 0 ? Math.min(1, loaded / total) : 0;
      row.querySelector('.count').textContent = total > 0
          ? `${megabytes(loaded)} of ${megabytes(total)} (${Math.floor(100 * share)} %)`
          : megabytes(loaded);
      row.querySelector('.bar > div').style.width = (100 * share).toFixed(1) + '%';
    },
  };
}

// A failed file, said with what the viewer can do about it.
class FileFailure extends Error {
  constructor(name, title, detail) {
    super(title);
    this.file = name;
    this.title = title;
    this.detail = detail;
  }
}

// The sizes the build wrote beside the program (files.json), so that progress
// and a cut-short file are known even when the server compresses; a site
// without it still loads, with the server's own lengths.
async function fetchSizes() {
  try {
    const response = await fetch('files.json', { cache: 'no-cache' });
    return response.ok ? await response.json() : {};
  } catch {
    return {};
  }
}

async function fetchFile(name, expected) {
  const row = fileRow(name);
  let response;
  try {
    response = await fetch(name);
  } catch (error) {
    throw new FileFailure(name, `${name} could not be fetched`,
                          'The server did not answer. Check the connection, then reload the page.');
  }
  if (!response.ok)
    throw new FileFailure(name, `${name} is missing on the server (HTTP ${response.status})`,
                          'The site is incomplete: put the whole build-web folder on it ' +
                          '(scripts/build-web makes it), then reload the page.');
  const sent = Number(response.headers.get('Content-Length')) || 0;
  const encoded = (response.headers.get('Content-Encoding') || 'identity') !== 'identity';
  const total = expected || (encoded ? 0 : sent);
  const parts = [];
  let loaded = 0;
  row.show(0, total);
  const reader = response.body.getReader();
  for (;;) {
    let chunk;
    try {
      chunk = await reader.read();
    } catch (error) {
      throw new FileFailure(name, `The connection dropped while ${name} was loading`,
                            `${megabytes(loaded)}${total ? ' of ' + megabytes(total) : ''} had ` +
                            'arrived. Check the connection, then reload the page.');
    }
    if (chunk.done)
      break;
    parts.push(chunk.value);
    loaded += chunk.value.byteLength;
    row.show(loaded, total);
  }
  if (total && loaded !== total)
    throw new FileFailure(name, `${name} arrived cut short`,
                          `${loaded} of its ${total} bytes came. The file on the server is ` +
                          'damaged or the transfer broke off: reload the page, and if it stays ' +
                          'so, copy the build-web folder to the site again.');
  const bytes = new Uint8Array(loaded);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.byteLength;
  }
  return bytes;
}

function loadScript(name) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = name;
    script.onload = resolve;
    script.onerror = () => reject(new FileFailure(
        name, `${name} is missing on the server`,
        'The site is incomplete: put the whole build-web folder on it, then reload the page.'));
    document.body.appendChild(script);
  });
}

function haveWebGl2() {
  try {
    return document.createElement('canvas').getContext('webgl2') !== null;
  } catch {
    return false;
  }
}

async function load() {
  if (!haveWebGl2()) {
    fail('This browser cannot show the show: it offers no WebGL 2',
         'Use a current Firefox, Chrome, Edge or Safari, and make sure hardware acceleration ' +
         '(or WebGL) is not turned off in its settings.');
    return;
  }
  say({ title: 'Loading...', loading: true });
  const sizes = await fetchSizes();
  try {
    const [wasm, data] = await Promise.all(kProgramFiles.map((n) => fetchFile(n, sizes[n])));
    Module.wasmBytes = wasm;
    Module.dataBytes = data;
    await loadScript('lockstep.js');
  } catch (error) {
    if (error instanceof FileFailure)
      fail(error.title, error.detail);
    else
      fail('The page could not load the show', String(error && error.message || error));
  }
}

// ---- Options from the address ---------------------------------------------

const kOn = ['', '1', 'true', 'yes', 'on'];
const kOff = ['0', 'false', 'no', 'off'];

// ?frames=31,110&step=100&mute becomes --frames 31,110 --step 100 --mute --out
// /stills (a stills run writes into /stills, which the page keeps). A flag takes
// no value or 1/true/yes/on, and 0/false/no/off leaves it out. Keys go to the
// show as they are, so a misspelt one is refused with its name.
function optionsFromAddress(search, takesValue) {
  const args = [];
  const params = new URLSearchParams(search);
  for (const [key, value] of params) {
    const name = '--' + key;
    if (takesValue(name)) {
      args.push(name);
      if (value !== '')
        args.push(value);
    } else if (kOn.includes(value.toLowerCase())) {
      args.push(name);
    } else if (!kOff.includes(value.toLowerCase())) {
      return { error: `?${key} is a switch: give it alone (?${key}) or as ?${key}=1, not '${value}'` };
    }
  }
  if (params.has('frames'))
    args.push('--out', '/stills');
  return { args };
}

function takesValue(name) {
  return Module.ccall('lockstep_option_takes_value', 'number', ['string'], [name]) !== 0;
}

// The show's own reason from the lines it printed: its last "lockstep: " line
// without the prefix and without pointers to what a browser cannot open (a
// player run's summary of its checkpoints, printed at every end, is no reason).
function showReason() {
  const line = [...run.lines].reverse().find((l) => l.startsWith('lockstep: ') &&
                                                   !l.startsWith('lockstep: seek: checkpoints took')) || '';
  return line.replace(/^lockstep: /, '').replace(/\s*\((see --help|log\.txt[^)]*)\)/g, '');
}

function refusedAddress(reason) {
  let hint = 'Change the address (?help lists what it takes), then load it again.';
  const unknown = /unknown option '--([^']*)'/.exec(reason);
  if (unknown && unknown[1] !== unknown[1].toLowerCase())
    hint = `Options are written in lower case: ?${unknown[1].toLowerCase()}. ` + hint;
  fail('The address asks for something the show does not take',
       reason.replace(/^command line: /, '').replace(/--/g, '?') +
       '\n' + hint);
}

// ---- The run ---------------------------------------------------------------

const kAsksForText = ['--help', '-h', '--version'];

function textOnly() {
  return run.args.some((a) => kAsksForText.includes(a));
}

function stillsRun() {
  return run.args.includes('--frames');
}

function musicWanted() {
  return !stillsRun() && !textOnly() && !run.args.includes('--mute') &&
         !run.args.includes('--bench');
}

// Lets the page paint its message before a long stretch of work.
function painted() {
  return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
}

async function prepare() {
  const options = optionsFromAddress(window.location.search, takesValue);
  if (options.error) {
    fail('The address asks for something the show does not take',
         options.error + '\nChange the address (?help lists what it takes), then load it again.');
    return;
  }
  run.args = options.args;
  if (musicWanted()) {
    if (!Module.music.create()) {
      fail('This browser plays no sound (it has no Web Audio)',
           'Add ?mute to the address to watch the show without its music, or use a current browser.');
      return;
    }
    say({ title: 'Preparing the music...' });
    await painted();
    await Module.music.decodeAll(Module.FS, '/data', () => {});
  }
  startUp();
}

// The show's start-up (every part loaded), then the prompt; a stills run or a
// question for the text goes on at once.
async function startUp() {
  setPhase('preparing');
  say({ title: run.runs > 0 ? 'Starting again...' : 'Preparing the show...' });
  await painted();
  run.ended = false;
  run.status = null;
  ++run.runs;
  Module.callMain(run.args);
}

// The way to ?start= before the prompt, with how far it came.
function onShowPreparing(reachedMs, targetMs) {
  const share = Math.floor(100 * reachedMs / Math.max(1, targetMs));
  say({ title: 'Preparing the show...',
        detail: `Going to ${clockText(targetMs, false)}: ${share} %` });
}

// The parts as chapters, a line each: start ms, end ms, title.
function onShowReady(text) {
  const chapters = text.split('\n').filter((line) => line).map((line) => {
    const [start, end, ...title] = line.split(' ');
    return { startMs: Number(start), endMs: Number(end), title: title.join(' ') };
  });
  run.chapters = chapters;
  run.partStartsMs = chapters.map((c) => c.startMs);
  controls.markParts(chapters);
  if (run.runs > 1) {
    begin();  // the click on "Play again" was the gesture
    return;
  }
  setPhase('waiting');
  say({ title: 'Click or press a key to start', clickable: true });
  const go = (event) => {
    if (event.type === 'keydown' && pageKeys.has(event.key.toLowerCase()))
      return;  // the page's own keys do not start the show
    event.preventDefault();
    // The key that starts the show is not one of its controls as well.
    event.stopImmediatePropagation();
    window.removeEventListener('keydown', go, true);
    page.message.removeEventListener('click', go);
    begin();
  };
  window.addEventListener('keydown', go, true);
  page.message.addEventListener('click', go);
}

function begin() {
  run.started = true;
  say();
  setPhase('playing');
  page.controls.hidden = false;
  controls.hide();  // until the mouse moves or a control key comes
  page.canvas.focus();
  Module._lockstep_begin();
}

function onShowEnded(status) {
  run.status = status;
  if (stillsRun()) {
    let names = [];
    try {
      names = Module.FS.readdir('/stills').filter((n) => n.endsWith('.png'));
    } catch (e) {
      keepLine('page: no stills folder: ' + e);
    }
    for (const name of names)
      run.stills[name] = Module.FS.readFile('/stills/' + name);
  }
  const wasPlaying = run.phase === 'playing';
  page.controls.hidden = true;
  if (textOnly() && status === 0) {
    say({ title: run.args.includes('--version') ? 'Version' : 'What the address takes',
          text: addressHelp(run.lines.join('\n')) });
    setPhase('ended');
  } else if (status === 2) {
    refusedAddress(showReason());
  } else if (status !== 0) {
    const title = stillsRun() ? 'The stills could not be made'
                : wasPlaying ? 'The show stopped' : 'The show could not start';
    fail(title, showReason() + '\nReload the page to try again; if it fails again, try another ' +
                'browser or add ?mute to the address.');
  } else if (stillsRun()) {
    say({ title: 'The stills are made', detail: Object.keys(run.stills).join('\n') });
    setPhase('ended');
  } else {
    say({ title: 'The end', again: true });
    setPhase('ended');
  }
  run.ended = true;
}

// The program's help in the address's words: ?name for --name, in the same
// two columns.
function addressHelp(text) {
  return text.replace(/(^|[\s,(])--(?=[a-z])/g, '$1 ?')
             .replace(/^Usage: lockstep \[options\]/m, 'On the address: ?option&option=value');
}

function keepLine(text) {
  run.lines.push(text);
  console.log(text);
}

page.again.addEventListener('click', (event) => {
  event.stopPropagation();
  run.lines = [];
  startUp();
});

// ---- Controls ----------------------------------------------------------------

function toggleFullScreen() {
  if (document.fullscreenElement)
    document.exitFullscreen();
  else if (document.documentElement.requestFullscreen)
    document.documentElement.requestFullscreen().catch(() => {});
}

// Keys the page handles itself, by their lower-case names, before the show
// sees them; the player's keys belong here too.
const pageKeys = new Map([
  ['f', toggleFullScreen],
]);

// Keys that end the show whenever they come.
const kEndKeys = ['Escape', 'F12'];

window.addEventListener('keydown', (event) => {
  // While the way to ?start= runs, the show's loop already takes keys: a
  // control pressed before the prompt would start the show paused or elsewhere.
  if (run.phase === 'preparing' && !kEndKeys.includes(event.key) &&
      !pageKeys.has(event.key.toLowerCase())) {
    event.stopImmediatePropagation();
    return;
  }
  if (event.ctrlKey || event.metaKey)
    return;
  const enter = event.key === 'Enter' && event.altKey;
  const action = enter ? toggleFullScreen : !event.altKey && pageKeys.get(event.key.toLowerCase());
  if (!action || event.repeat)
    return;
  event.preventDefault();
  event.stopImmediatePropagation();
  action();
}, true);

// The player's keys (the show handles them; the page shows its bar on them), by
// the browser's key names.
const kPlayerKeys = new Set([' ', 'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'PageUp',
                             'PageDown', 'Home', '.', ',']);
// The show's key codes the bar's buttons stand for.
const kSpaceKey = 0x20;

// m:ss.t, or m:ss.mmm to the millisecond (while paused, as the show's own
// title says it).
function clockText(ms, exact) {
  const seconds = Math.floor(ms / 1000);
  const fraction = exact ? '.' + String(ms % 1000).padStart(3, '0')
                         : '.' + Math.floor((ms % 1000) / 100);
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}${fraction}`;
}

// The control bar (play/pause, the seek bar with the parts, the time, full
// screen) and the pointer show while the mouse moves and for a moment after a
// control key, and go after two seconds of stillness while the show plays.
const controls = {
  timer: 0,
  parts: [],
  endMs: 0,  // the show's length: where the last chapter ends
  show() {
    page.controls.classList.remove('away');
    document.body.classList.add('pointer');
    this.hideSoon();
  },
  hide() {
    clearTimeout(this.timer);
    page.controls.classList.add('away');
    document.body.classList.remove('pointer');
  },
  hideSoon() {
    clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      if (run.phase !== 'playing')
        return;
      if (page.controls.matches(':hover'))
        this.hideSoon();  // not from under the pointer
      else
        this.hide();
    }, 2000);
  },
  // One segment a part, each filled as far as the show has come in it.
  markParts(chapters) {
    page.seekBar.textContent = '';
    this.endMs = chapters.length > 0 ? chapters[chapters.length - 1].endMs : 0;
    this.parts = chapters.map((chapter) => {
      const segment = document.createElement('div');
      segment.className = 'part';
      segment.title = `${chapter.title} (${clockText(chapter.startMs, false)})`;
      segment.style.left = `calc(${100 * chapter.startMs / this.endMs}% + 1px)`;
      segment.style.width = `calc(${100 * (chapter.endMs - chapter.startMs) / this.endMs}% - 2px)`;
      segment.appendChild(document.createElement('div'));
      page.seekBar.appendChild(segment);
      return { chapter, fill: segment.firstChild };
    });
  },
  update({ nowMs, paused, seeking }) {
    run.player = { nowMs, paused, seeking };
    for (const { chapter, fill } of this.parts) {
      const share = Math.min(1, Math.max(0, (nowMs - chapter.startMs) / (chapter.endMs - chapter.startMs)));
      fill.style.width = (100 * share).toFixed(2) + '%';
    }
    const part = this.parts.findLast(({ chapter }) => chapter.startMs <= nowMs);
    page.time.textContent = `${part ? part.chapter.title + '  ' : ''}${clockText(nowMs, paused)} / ` +
                            `${clockText(this.endMs, false).replace(/\.\d+$/, '')}` +
                            (seeking ? ' (seeking)' : paused ? ' (paused)' : '');
    page.playPause.textContent = paused ? 'Play' : 'Pause';
    page.playPause.title = paused ? 'Play (Space)' : 'Pause (Space)';
  },
};
window.addEventListener('mousemove', () => controls.show());
window.addEventListener('keydown', (event) => {
  if (run.phase === 'playing' && kPlayerKeys.has(event.key))
    controls.show();
});
// The bar's buttons never take the focus, so Space stays the show's key.
page.controls.addEventListener('mousedown', (event) => event.preventDefault());
page.playPause.addEventListener('click', (event) => {
  event.stopPropagation();
  Module._lockstep_player_key(kSpaceKey);
});
page.seekBar.addEventListener('click', (event) => {
  event.stopPropagation();
  const box = page.seekBar.getBoundingClientRect();
  const share = Math.min(1, Math.max(0, (event.clientX - box.left) / box.width));
  Module._lockstep_player_seek(Math.round(share * controls.endMs));
});
page.fullscreen.addEventListener('click', (event) => {
  event.stopPropagation();
  toggleFullScreen();
});

// ---- The program's side -------------------------------------------------------

window.Module = {
  canvas: page.canvas,
  music: new ShowMusic(),
  print: keepLine,
  printErr: keepLine,
  // The page's own download of the program and its data (load above).
  instantiateWasm(imports, done) {
    WebAssembly.instantiate(Module.wasmBytes, imports).then((result) => {
      Module.wasmBytes = null;
      done(result.instance, result.module);
    }, (error) => {
      fail('lockstep.wasm is damaged and cannot run', 'The browser says: ' + error.message +
           '\nCopy the build-web folder to the site again, then reload the page.');
    });
    return {};
  },
  getPreloadedPackage(name, size) {
    const bytes = Module.dataBytes;
    Module.dataBytes = null;
    if (bytes.byteLength !== size) {
      fail('lockstep.data does not belong to this lockstep.js',
           `It holds ${bytes.byteLength} bytes where ${size} were expected. Copy the whole ` +
           'build-web folder to the site again, then reload the page.');
      return new ArrayBuffer(size);
    }
    return bytes.buffer;
  },
  onRuntimeInitialized() {
    if (run.phase !== 'failed')
      prepare();
  },
  onShowPreparing,
  onShowReady,
  onShowEnded,
  onVariantsBuilt(count, ms) {
    run.variantsAhead = { count, ms };
  },
  onTurn(shown, elapsedMs, programs, nowMs, paused, seeking) {
    const turn = { shown: shown !== 0, elapsedMs, programs, nowMs, paused: paused !== 0,
                   seeking: seeking !== 0 };
    Module.music.frameShown();
    ++run.turns;
    controls.update(turn);
    if (!turn.shown)
      return;
    run.frameMs = turn.elapsedMs;
    run.programs = turn.programs;
    ++run.frames;
    if (run.onFrame)
      run.onFrame(turn.elapsedMs, turn.programs);
  },
};

load();
}
