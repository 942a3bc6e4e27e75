#!/usr/bin/python3
"""Per-part picture figures from stills one second apart.

Usage: tools/look/measure.py STILLS_DIR [--per-second] [--skip SPANS]

Reads frame_<ms>.png (as written by `lockstep --frames A:B:1 --out DIR`), groups
them by the part windows of driver/timeline.h and prints, per part: median and
minimum local contrast, mean luma, near-black and clipped-white shares, median
colourfulness and the mean change from the still before. Seconds inside the
show's own flashes and fades (SKIP below, show seconds, start inclusive, end
exclusive) and the first 2 s are left out of the table; --per-second prints
every still with its part.
"""
import glob
import os
import re
import sys

import numpy as np
from PIL import Image

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Seconds the show itself fills with a flash or a fade: letters' closing white
# fade, title's opening flash, psycho's fade in and its closing fade and rings,
# metaballs' opening flash, and the finale's closing picture.
SKIP = [(0, 2), (29, 31), (31, 33), (46, 48), (96, 100), (100, 101), (281, 290)]


def timeline():
    text = open(os.path.join(ROOT, "driver", "timeline.h")).read()
    rows = re.findall(r"\{(\d+), (\d+), k(\w+)\}", text)
    return [(int(a) // 1000, int(b) // 1000, name.lower()) for a, b, name in rows]


def part_of(second, rows):
    # Overlapping rows: a second belongs to the later part once it has started
    # (the lower row draws first, the upper one on top).
    owner = None
    for start, end, name in rows:
        if start <= second < end:
            owner = name
    return owner


def figures(path):
    rgb = np.asarray(Image.open(path).convert("RGB"), dtype=np.float64)
    r, g, b = rgb[..., 0], rgb[..., 1], rgb[..., 2]
    luma = 0.299 * r + 0.587 * g + 0.114 * b
    h, w = luma.shape
    blocks = luma[: h // 16 * 16, : w // 16 * 16].reshape(h // 16, 16, w // 16, 16)
    contrast = blocks.std(axis=(1, 3)).mean() / 255.0
    rg = r - g
    yb = 0.5 * (r + g) - b
    colourful = np.hypot(rg.std(), yb.std()) + 0.3 * np.hypot(rg.mean(), yb.mean())
    return {
        "luma": luma.mean(),
        "contrast": contrast,
        "black": (luma < 16).mean() * 100,
        "white": (luma > 240).mean() * 100,
        "colour": colourful,
        "_luma": luma,
    }


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    per_second = "--per-second" in argv
    rows = timeline()
    stills = {}
    for path in glob.glob(os.path.join(argv[1], "frame_*.png")):
        ms = int(re.search(r"frame_(\d+)\.png", path).group(1))
        if ms % 1000 == 0:
            stills[ms // 1000] = path
    seconds = sorted(stills)
    by_part = {name: [] for _, _, name in rows}
    previous = None
    for s in seconds:
        f = figures(stills[s])
        f["change"] = np.abs(f["_luma"] - previous).mean() if previous is not None else 0.0
        previous = f["_luma"]
        part = part_of(s, rows)
        skipped = any(a <= s < b for a, b in SKIP)
        if per_second:
            print(f"{s:4d} {part:10s} luma {f['luma']:6.1f} contrast {f['contrast']:.3f} "
                  f"black {f['black']:5.1f}% white {f['white']:5.1f}% colour {f['colour']:5.1f} "
                  f"change {f['change']:5.1f}{'  (skipped)' if skipped else ''}")
        if part and not skipped:
            by_part[part].append(f)
    print(f"{'part':10s} {'n':>3s} {'contrast med':>12s} {'min':>6s} {'luma':>6s} "
          f"{'black%':>7s} {'max':>6s} {'white%':>7s} {'max':>6s} {'colour med':>10s} {'change':>7s}")
    for _, _, name in rows:
        fs = by_part[name]
        if not fs:
            continue
        col = lambda k: np.array([f[k] for f in fs])
        print(f"{name:10s} {len(fs):3d} {np.median(col('contrast')):12.3f} {col('contrast').min():6.3f} "
              f"{col('luma').mean():6.1f} {col('black').mean():7.1f} {col('black').max():6.1f} "
              f"{col('white').mean():7.2f} {col('white').max():6.2f} {np.median(col('colour')):10.1f} "
              f"{col('change').mean():7.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
