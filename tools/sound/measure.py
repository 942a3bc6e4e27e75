#!/usr/bin/python3
"""Measures the show's music as a mastering engineer would.

Usage: tools/sound/measure.py TRACK [--sync SYNC.DAT] [--aac]

TRACK is anything ffmpeg decodes (the MP3, a WAV, a recording's .mp4). Prints:
integrated loudness, loudness range and true peak (ffmpeg's ebur128, whole and
per section); with --aac also the true peak after an AAC round trip at the
recorder's 192 kb/s; third-octave band levels per section; the slope of the
power spectral density per Hz from 250 Hz to 8 kHz; side against mid per
octave; the novelty at each section boundary against the whole track's
novelty; the change between successive 8-bar blocks of the psycho and tunnel
sections; and with --sync how far each sync event lies from the sharpest rise
of short-time energy within +-60 ms.

Needs ffmpeg and numpy (Debian: ffmpeg, python3-numpy).
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

import numpy as np

RATE = 44100
SECTIONS = [(0, 31, 18, "letters"), (31, 46, 9, "title"), (46, 100, 32, "psycho"),
            (100, 134, 20, "metaballs"), (134, 168, 20, "lattice"), (168, 210, 24, "tunnel"),
            (210, 241, 18, "tentacles"), (241, 290, 28, "finale")]
BOUNDARIES = [31, 46, 100, 134, 168, 210, 241]
# Third-octave centres, 25 Hz to 20 kHz (base-10 series, nominal names).
THIRD_OCTAVES = [10 ** (k / 10) for k in range(14, 44)]


def decode(path):
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vn", "-f", "f32le", "-ac", "2",
                          "-ar", str(RATE), "-"], check=True, capture_output=True).stdout
    return np.frombuffer(raw, dtype="<f4").reshape(-1, 2).astype(np.float64)


def ebur128(path, start=None, end=None):
    cmd = ["ffmpeg", "-nostats", "-v", "info"]
    if start is not None:
        cmd += ["-ss", str(start), "-to", str(end)]
    cmd += ["-i", path, "-vn", "-af", "ebur128=peak=true", "-f", "null", "-"]
    text = subprocess.run(cmd, capture_output=True, text=True).stderr
    summary = text[text.rfind("Summary:"):]

    def field(name):
        m = re.search(name + r":\s+(-?[\d.]+|-inf)", summary)
        return float(m.group(1)) if m else float("nan")
    return field("I"), field("LRA"), field("Peak")


def band_levels(x):
    """Third-octave band energies (dB) of a stretch, from the FFT of its mid+side power."""
    spectrum = np.abs(np.fft.rfft(x, axis=0)) ** 2
    power = spectrum.sum(axis=1)
    freqs = np.fft.rfftfreq(len(x), 1 / RATE)
    levels = []
    for fc in THIRD_OCTAVES:
        lo, hi = fc / 2 ** (1 / 6), fc * 2 ** (1 / 6)
        sel = (freqs >= lo) & (freqs < hi)
        levels.append(10 * np.log10(power[sel].sum() / len(x) ** 2 + 1e-20))
    return np.array(levels)


def welch_psd(x, n=8192):
    mono = x.mean(axis=1)
    win = np.hanning(n)
    acc = np.zeros(n // 2 + 1)
    count = 0
    for at in range(0, len(mono) - n, n // 2):
        acc += np.abs(np.fft.rfft(mono[at:at + n] * win)) ** 2
        count += 1
    return np.fft.rfftfreq(n, 1 / RATE), acc / max(count, 1)


def slope(x):
    """dB per octave of the PSD per Hz, 250 Hz to 8 kHz: a line through the
    third-octave means of the PSD against log2 of frequency."""
    freqs, psd = welch_psd(x)
    centres, means = [], []
    for fc in THIRD_OCTAVES:
        if fc < 250 or fc > 8100:
            continue
        sel = (freqs >= fc / 2 ** (1 / 6)) & (freqs < fc * 2 ** (1 / 6))
        centres.append(np.log2(fc))
        means.append(10 * np.log10(psd[sel].mean() + 1e-30))
    return np.polyfit(centres, means, 1)[0]


def side_mid(x):
    mid, side = (x[:, 0] + x[:, 1]) / 2, (x[:, 0] - x[:, 1]) / 2
    fm, fs = np.abs(np.fft.rfft(mid)) ** 2, np.abs(np.fft.rfft(side)) ** 2
    freqs = np.fft.rfftfreq(len(mid), 1 / RATE)
    rows = []
    for lo in [31.25 * 2 ** k for k in range(10)]:
        sel = (freqs >= lo) & (freqs < 2 * lo)
        rows.append((lo, 10 * np.log10(fs[sel].sum() / (fm[sel].sum() + 1e-20) + 1e-20)))
    return rows


def band_frames(x, hop=4410):
    """Log energy per tenth of a second in the third-octave bands from 40 Hz to
    16 kHz: the feature the novelty is measured on."""
    mono = x.mean(axis=1)
    frames = len(mono) // hop
    n = 8192
    win = np.hanning(n)
    freqs = np.fft.rfftfreq(n, 1 / RATE)
    edges = [(fc / 2 ** (1 / 6), fc * 2 ** (1 / 6)) for fc in THIRD_OCTAVES if 40 <= fc <= 16500]
    masks = [(freqs >= lo) & (freqs < hi) for lo, hi in edges]
    padded = np.concatenate([np.zeros(n // 2), mono, np.zeros(n)])
    out = np.zeros((frames, len(masks)))
    for t in range(frames):
        seg = padded[t * hop + hop // 2:t * hop + hop // 2 + n]
        p = np.abs(np.fft.rfft(seg * win)) ** 2
        out[t] = [10 * np.log10(p[m].sum() + 1e-12) for m in masks]
    return out


def novelty(features, half=30):
    """Foote's novelty: a Gaussian-tapered checkerboard kernel of 2 x `half`
    tenths slid along the diagonal of the cosine self-similarity matrix of the
    z-scored features."""
    f = (features - features.mean(axis=0)) / (features.std(axis=0) + 1e-9)
    f /= np.linalg.norm(f, axis=1, keepdims=True) + 1e-9
    sim = f @ f.T
    idx = np.arange(-half, half) + 0.5
    g = np.exp(-(idx / (0.5 * half)) ** 2)
    kernel = np.outer(g, g) * np.outer(np.sign(idx), np.sign(idx))
    kernel /= np.abs(kernel).sum()
    n = len(f)
    nov = np.zeros(n)
    for t in range(half, n - half):
        nov[t] = (sim[t - half:t + half, t - half:t + half] * kernel).sum()
    return nov


def block_changes(features, start, end, bars, block_bars=8, span_bars=4):
    """At each 8-bar phrase start inside a section, the change (dB, RMS over the
    bands) between the 4 bars before and the 4 bars after: a section that varies
    at least every 8 bars shows a clear figure at every phrase start."""
    bar = (end - start) / bars
    rows = []
    for s in range(block_bars, bars, block_bars):
        t = start + s * bar
        a = features[int((t - span_bars * bar) * 10):int(t * 10)].mean(axis=0)
        c = features[int(t * 10):int((t + span_bars * bar) * 10)].mean(axis=0)
        rows.append((t, float(np.sqrt(np.mean((c - a) ** 2)))))
    return rows


def sync_alignment(x, path):
    hop = 220  # 5 ms
    mono = x.mean(axis=1)
    diff = np.diff(mono, prepend=0.0)
    n = len(diff) // hop
    energy = (diff[:n * hop].reshape(n, hop) ** 2).sum(axis=1)
    loud = 10 * np.log10(energy + 1e-12)
    rise = np.diff(loud, prepend=loud[0])
    offsets = []
    with open(path) as f:
        lines = [ln.split() for ln in f if ln.strip()]
    for ms, _ in lines[:-1]:  # the last line carries no event
        t = int(ms) / 1000
        k0, k1 = int((t - 0.06) * RATE / hop), int((t + 0.06) * RATE / hop) + 1
        k = k0 + int(np.argmax(rise[k0:k1]))
        offsets.append(k * hop / RATE - t)
    return np.array(offsets) * 1000


def aac_round_trip(path):
    fd, out = tempfile.mkstemp(suffix=".m4a")
    os.close(fd)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", path, "-vn", "-c:a", "aac", "-b:a",
                    "192k", out], check=True)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("track")
    ap.add_argument("--sync")
    ap.add_argument("--aac", action="store_true")
    a = ap.parse_args()
    x = decode(a.track)
    print(f"{a.track}: {len(x) / RATE:.2f} s")

    i, lra, tp = ebur128(a.track)
    print(f"loudness: integrated {i:.1f} LUFS, range {lra:.1f} LU, true peak {tp:.2f} dBTP")
    if a.aac:
        m4a = aac_round_trip(a.track)
        print(f"true peak after AAC 192k: {ebur128(m4a)[2]:.2f} dBTP")
        os.unlink(m4a)
    for s, e, _, name in SECTIONS:
        li, _, lp = ebur128(a.track, s, e)
        print(f"  {name:10s} {s:3d}-{e:3d} s: {li:6.1f} LUFS, true peak {lp:6.2f} dBTP")
    intro_end, title = ebur128(a.track, 26, 31)[0], ebur128(a.track, 31, 46)[0]
    print(f"  intro 26-31 s {intro_end:.1f} LUFS, title 31-46 s {title:.1f} LUFS "
          f"(title minus intro end {title - intro_end:+.1f} LU)")

    whole = band_levels(x)
    low = max(v for fc, v in zip(THIRD_OCTAVES, whole) if fc < 200)
    k16 = min(range(len(THIRD_OCTAVES)), key=lambda k: abs(THIRD_OCTAVES[k] - 16000))
    print(f"16 kHz band {whole[k16] - low:+.1f} dB against the loudest band below 200 Hz")
    print(f"PSD slope 250 Hz - 8 kHz: {slope(x):.2f} dB/octave")
    print("third-octave levels (dB, relative to the track's loudest band):")
    names = [f"{fc:.0f}" if fc < 1000 else f"{fc / 1000:.1f}k" for fc in THIRD_OCTAVES]
    print("  " + " ".join(f"{n:>5s}" for n in ["sect"] + names))
    ref = whole.max()
    print("  " + " ".join(f"{v:5.0f}" for v in [0] + list(whole - ref)).replace("    0", "whole", 1))
    for s, e, _, name in SECTIONS:
        lv = band_levels(x[s * RATE:e * RATE]) + 10 * np.log10((e - s) * RATE / len(x))
        print("  " + f"{name[:5]:>5s} " + " ".join(f"{v:5.0f}" for v in lv - ref))
    print("side against mid per octave (dB): " +
          ", ".join(f"{lo:.0f} Hz {v:+.1f}" for lo, v in side_mid(x)))

    feats = band_frames(x)
    nov = novelty(feats)
    inner = nov[30:len(nov) - 30]
    p90 = np.percentile(inner, 90)
    print(f"novelty (checkerboard, 3 s half-width): 90th percentile {p90:.3f}, max {inner.max():.3f}")
    for b in BOUNDARIES:
        peak = nov[b * 10 - 5:b * 10 + 6].max()
        rank = (inner < peak).mean() * 100
        print(f"  {b:3d} s: {peak:.3f} (above {rank:.1f} % of the track's moments)")
    for s, e, bars, name in SECTIONS:
        if name in ("psycho", "tunnel"):
            rows = block_changes(feats, s, e, bars)
            print(f"{name} change at each 8-bar phrase start, 4 bars either side (dB): " +
                  ", ".join(f"{t:.1f} s {v:.1f}" for t, v in rows))

    if a.sync:
        off = sync_alignment(x, a.sync)
        print(f"sync: {len(off)} events, median |offset| {np.median(np.abs(off)):.1f} ms, "
              f"{(np.abs(off) <= 10).mean() * 100:.0f} % within 10 ms, "
              f"worst {off[np.argmax(np.abs(off))]:+.0f} ms")


if __name__ == "__main__":
    sys.exit(main())
