// The show's music in the page: every MP3 of the data decoded whole while the
// page loads, played by the browser's audio thread from a buffer source, and
// the position of the samples being heard, which the show's clock follows
// (platform/sound_web.cpp calls this through Module.music).
'use strict';

class ShowMusic {
  constructor() {
    this.context = null;
    this.buffers = [];          // decoded music; an id is its index + 1
    this.byFile = new Map();    // file (its inode) -> id
    this.lastError = '';
    this.allowed = false;       // the viewer's gesture came: sound may start
    this.pending = null;        // { id, startMs } played before the gesture
    this.source = null;
    this.output = null;         // what every source plays into (taps may listen)
    this.startContextTime = 0;  // when, in the context's time, startMs is heard
    this.startMs = 0;
    this.lastHeardMs = 0;
    // A frame is seen only once it is drawn: the clock reads the music as it
    // will be heard then, this many ms on (how long the frames before took
    // from their first reading to being handed over).
    this.leadMs = 0;
    this.turnReadAt = null;
    this.recentTurns = [];
    this.lastTurnMs = 0;
    this.lastLeadMs = 0;
  }

  // Makes the audio context; false where the browser has no Web Audio.
  create() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context)
      return false;
    this.context = new Context({ latencyHint: 'playback' });
    this.output = this.context.createGain();
    this.output.connect(this.context.destination);
    return true;
  }

  ready() {
    return this.context !== null;
  }

  // Decodes every .mp3 under folder of the file system; reports each file
  // through progress(name) before its decoding. Failures are kept per file:
  // the show names them when it opens the file.
  async decodeAll(FS, folder, progress) {
    const files = [];
    const walk = (dir) => {
      for (const name of FS.readdir(dir)) {
        if (name === '.' || name === '..')
          continue;
        const path = dir + '/' + name;
        if (FS.isDir(FS.stat(path).mode))
          walk(path);
        else if (/\.mp3$/i.test(name))
          files.push(path);
      }
    };
    walk(folder);
    this.errors = new Map();
    for (const path of files) {
      progress(path.slice(path.lastIndexOf('/') + 1));
      const bytes = FS.readFile(path);
      const ino = FS.stat(path).ino;
      try {
        const buffer = await this.context.decodeAudioData(bytes.buffer.slice(
            bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
        this.buffers.push(buffer);
        this.byFile.set(ino, this.buffers.length);
      } catch (error) {
        this.errors.set(ino, 'the browser cannot decode it: ' + (error && error.message || error));
      }
    }
    this.FS = FS;
  }

  open(path) {
    let ino;
    try {
      ino = this.FS.stat(path).ino;
    } catch (error) {
      this.lastError = 'cannot be read';
      return 0;
    }
    const id = this.byFile.get(ino);
    if (id)
      return id;
    this.lastError = this.errors.get(ino) || 'not decoded by the page';
    return 0;
  }

  // Plays music id from startMs on: at once once the viewer allowed sound,
  // else at that moment.
  play(id, startMs) {
    this.stop();
    this.startMs = startMs;
    this.lastHeardMs = startMs;
    if (!this.allowed) {
      this.pending = { id, startMs };
      return;
    }
    const source = this.context.createBufferSource();
    source.buffer = this.buffers[id - 1];
    source.connect(this.output);
    // A little ahead of the render position, so the first sample is not cut.
    this.startContextTime = this.context.currentTime + 0.02;
    source.start(this.startContextTime, startMs / 1000);
    this.source = source;
  }

  stop() {
    this.pending = null;
    if (this.source) {
      this.source.stop();
      this.source.disconnect();
      this.source = null;
    }
  }

  // The viewer's gesture: the context may run, and a held start plays now.
  allow() {
    this.allowed = true;
    if (this.context && this.context.state !== 'running')
      this.context.resume();
    if (this.pending)
      this.play(this.pending.id, this.pending.startMs);
  }

  // The context time of the sample leaving the output now: the output's own
  // timestamp carried on to this moment, never past what is rendered.
  heardContextTime() {
    const context = this.context;
    if (context.state !== 'running')
      return null;
    const stamp = context.getOutputTimestamp ? context.getOutputTimestamp() : null;
    if (stamp && stamp.contextTime > 0) {
      const carried = stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
      return Math.min(carried, context.currentTime);
    }
    return context.currentTime - (context.outputLatency || context.baseLatency || 0);
  }

  // The music heard by the time the frame being drawn is seen, in ms from its
  // start; it stands at the start until the first sample is heard and never
  // goes back.
  heardMs() {
    if (!this.source)
      return this.lastHeardMs;
    if (this.turnReadAt === null)
      this.turnReadAt = performance.now();
    const heard = this.heardContextTime();
    if (heard !== null && heard >= this.startContextTime) {
      const ms = this.startMs + (heard - this.startContextTime) * 1000 + this.leadMs;
      this.lastHeardMs = Math.max(this.lastHeardMs, ms);
    }
    return this.lastHeardMs;
  }

  // The playing music's length in ms once it has all been heard, else -1.
  endedMs() {
    if (!this.source)
      return -1;
    const length = this.source.buffer.duration * 1000;
    return this.heardMs() - this.leadMs >= length ? length : -1;
  }

  // A frame was handed to the browser: the lead is the median of the last
  // frames' times from their first reading, so one slow frame (a part's first,
  // which builds its shaders) does not push the frames after it early.
  frameShown() {
    if (this.turnReadAt === null)
      return;
    const took = Math.min(250, performance.now() - this.turnReadAt);
    this.turnReadAt = null;
    // What this frame took and the lead its clock reading had (tests compare).
    this.lastTurnMs = took;
    this.lastLeadMs = this.leadMs;
    this.recentTurns.push(took);
    if (this.recentTurns.length > 15)
      this.recentTurns.shift();
    const sorted = [...this.recentTurns].sort((a, b) => a - b);
    this.leadMs = sorted[sorted.length >> 1];
  }
}
