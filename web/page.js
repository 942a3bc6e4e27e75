// The page around the show: options from the address, the start on the first
// click or key (browsers let sound start only after a gesture), the full-screen
// button, and what the run leaves behind (window.lockstep).
'use strict';

// ?frames=31,110&step=100&mute becomes --frames 31,110 --step 100 --mute; a
// stills run writes into /stills, which the page keeps for whoever reads it.
function optionsFromAddress(search) {
  const args = [];
  const params = new URLSearchParams(search);
  for (const [key, value] of params) {
    if (!/^[a-z][a-z0-9-]*$/.test(key))
      continue;
    args.push('--' + key);
    if (value !== '')
      args.push(value);
  }
  if (params.has('frames'))
    args.push('--out', '/stills');
  return args;
}

const message = document.getElementById('message');
const canvas = document.getElementById('canvas');
const args = optionsFromAddress(window.location.search);
const stills = args.includes('--frames');

// What tests and scripts read: the lines the show printed, whether it ended and
// how, and its stills as PNG bytes by file name.
window.lockstep = { args, lines: [], ended: false, status: null, started: false, stills: {} };

function show(text) {
  message.textContent = text;
  message.hidden = text === '';
}

function keepLine(text) {
  window.lockstep.lines.push(text);
  console.log(text);
}

function start() {
  if (window.lockstep.started)
    return;
  window.lockstep.started = true;
  show('');
  canvas.focus();
  Module.callMain(args);
}

var Module = {
  canvas,
  print: keepLine,
  printErr: keepLine,
  onRuntimeInitialized() {
    if (stills) {
      start();
      return;
    }
    show('Click or press a key to start');
    const begin = (event) => {
      event.preventDefault();
      window.removeEventListener('keydown', begin, true);
      message.removeEventListener('click', begin);
      start();
    };
    window.addEventListener('keydown', begin, true);
    message.addEventListener('click', begin);
  },
  onShowEnded(status) {
    const run = window.lockstep;
    if (stills) {
      let names = [];
      try {
        names = Module.FS.readdir('/stills').filter((n) => n.endsWith('.png'));
      } catch (e) {
        keepLine('page: no stills folder: ' + e);
      }
      for (const name of names)
        run.stills[name] = Module.FS.readFile('/stills/' + name);
    } else {
      show(status === 0 ? 'The end' : 'The show stopped (status ' + status + ')\n' +
                                         run.lines.slice(-3).join('\n'));
    }
    run.status = status;
    run.ended = true;
    document.title = 'Lockstep (ended)';
  },
};

document.getElementById('fullscreen').addEventListener('click', (event) => {
  event.stopPropagation();
  const page = document.documentElement;
  if (document.fullscreenElement)
    document.exitFullscreen();
  else if (page.requestFullscreen)
    page.requestFullscreen();
});
