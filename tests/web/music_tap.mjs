// Where the music heard and the picture shown meet, measured on the audio graph:
// an analyser taps the music's output; at chosen frames the page keeps the
// samples it last rendered, the frame's show time and the output's timestamp;
// afterwards each kept window is found in the MP3 as the browser decodes it,
// which says which music was heard when the frame was handed over.
// Both functions run inside the page (page.evaluate).

// Installs the tap; frames whose show time reaches each of targetsMs are kept.
export function installTap(targetsMs) {
  const music = Module.music;
  const context = music.context;
  const analyser = context.createAnalyser();
  analyser.fftSize = 4096;
  music.output.connect(analyser);
  const tap = { analyser, targets: [...targetsMs].sort((a, b) => a - b), kept: [],
                programs: window.lockstep.programs || 0 };
  window.lockstepTap = tap;
  window.lockstep.onFrame = (ms, programs) => {
    // A frame that built shader variants took their build time on top.
    const built = programs > tap.programs;
    tap.programs = programs;
    if (tap.targets.length === 0 || ms < tap.targets[0])
      return;
    // One frame may pass more than one target (a long frame).
    let targets = 0;
    while (tap.targets.length > 0 && ms >= tap.targets[0]) {
      tap.targets.shift();
      ++targets;
    }
    const samples = new Float32Array(analyser.fftSize);
    analyser.getFloatTimeDomainData(samples);
    const stamp = context.getOutputTimestamp();
    // How much later than the clock's lead this frame was handed over (earlier
    // when negative): the picture is that much behind the music, whatever the
    // clock.
    const late = music.lastTurnMs - music.lastLeadMs;
    tap.kept.push({ ms, targets, built, late, samples, rendered: context.currentTime, stampContext: stamp.contextTime,
                    stampPerformance: stamp.performanceTime, now: performance.now() });
  };
}

// Finds every kept window in the decoded music; returns per kept frame its show
// time, the music heard then (ms) and their difference, or why it was not found.
export async function measureTap(musicPath) {
  const tap = window.lockstepTap;
  const rate = Module.music.context.sampleRate;
  const bytes = Module.FS.readFile(musicPath);
  const decoder = new OfflineAudioContext(2, 1, rate);
  const buffer = await decoder.decodeAudioData(bytes.buffer.slice(bytes.byteOffset,
                                                                  bytes.byteOffset + bytes.byteLength));
  const left = buffer.getChannelData(0);
  const right = buffer.numberOfChannels > 1 ? buffer.getChannelData(1) : left;
  const mono = new Float32Array(left.length);
  for (let i = 0; i < mono.length; ++i)
    mono[i] = 0.5 * (left[i] + right[i]);
  const results = [];
  for (const k of tap.kept) {
    const n = k.samples.length;
    let energy = 0;
    for (let i = 0; i < n; ++i)
      energy += k.samples[i] * k.samples[i];
    // The output's timestamp carried on to the moment the frame was kept: what
    // was rendered but not yet heard is the latency between the two.
    const heardContext = Math.min(k.rendered, k.stampContext + (k.now - k.stampPerformance) / 1000);
    const latency = (k.rendered - heardContext) * rate;
    if (energy < 1e-6 * n) {
      results.push({ ms: k.ms, targets: k.targets, built: k.built, late: k.late, silent: true });
      continue;
    }
    // The window ends at the render position; searched within half a second of
    // where the frame's show time says it should be, coarsely, then exactly.
    const guess = Math.round(k.ms / 1000 * rate + latency) - n;
    const reach = Math.round(rate / 2);
    const distance = (start, stride) => {
      let sum = 0;
      for (let i = 0; i < n; i += stride) {
        const d = k.samples[i] - mono[start + i];
        sum += d * d;
      }
      return sum * stride;
    };
    let best = -1;
    let bestDistance = Infinity;
    for (let s = Math.max(0, guess - reach); s <= Math.min(mono.length - n, guess + reach); ++s) {
      const d = distance(s, 16);
      if (d < bestDistance) {
        bestDistance = d;
        best = s;
      }
    }
    let exact = best;
    bestDistance = Infinity;
    for (let s = Math.max(0, best - 16); s <= Math.min(mono.length - n, best + 16); ++s) {
      const d = distance(s, 1);
      if (d < bestDistance) {
        bestDistance = d;
        exact = s;
      }
    }
    const heardMs = (exact + n - latency) / rate * 1000;
    results.push({ ms: k.ms, targets: k.targets, built: k.built, late: k.late, heardMs, offsetMs: heardMs - k.ms, latencyMs: latency / rate * 1000,
                   fit: bestDistance / energy });
  }
  return results;
}
