#!/usr/bin/python3
"""Per-part picture figures and caption legibility from stills one second apart.

Usage: tools/look/measure.py STILLS_DIR [--per-second] [--data DATA_DIR]

Reads frame_<ms>.png (as written by `lockstep --frames A:B:1 --out DIR`), groups
the whole seconds by the part windows of driver/timeline.h (where two parts
overlap, a second belongs to the later one) and prints, per part: median and
minimum local contrast, mean luma, mean and largest near-black and
clipped-white shares, median colourfulness and the mean change from the still
before. Seconds inside the show's own flashes, fades and wipes (SKIP below)
are left out of the table; --per-second prints every still with its part and
marks the skipped ones.

With --data (the generated data folder, default build/data), each caption of
CAPTIONS is checked on the still of its brightest second: the caption's own
picture, scaled to its drawn size and placed where the part draws it, splits
the screen pixels into glyph pixels (texels above half the picture's peak) and
pixels between the glyphs (texels under 8 % of its peak inside the glyphs'
bounding box). It prints both mean lumas, their pooled standard deviation and
the ratio |glyphs - between| / pooled std (legible at 3 or more).
"""
import glob
import os
import re
import sys

import numpy as np
from PIL import Image

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LUMA = np.array([0.299, 0.587, 0.114])

# Show seconds the show itself fills with a flash, a fade or a wipe (start
# inclusive, end exclusive), and the first 2 s: the letters' closing white
# fade; the title's opening flash; psycho's fade in and its closing fade and
# rings; the metaballs' opening flash; the lattice's opening flash, its cut
# flashes and the wipe into the tunnel; the tunnel's fade to black; the
# finale's "the end" picture and closing fade.
SKIP = [(0, 2), (29, 31), (31, 33), (46, 48), (96, 100), (100, 101), (134, 135), (141, 142),
        (145, 146), (155, 156), (160, 161), (165, 166), (168, 170), (204, 210), (280, 290)]

# Captions at their brightest second: picture, show second, centre x, y and
# the size they are drawn at then (the parts' overlay schedules).
CAPTIONS = [
    ("textures/quorvel.jpg", 45, 240, 150, 321, 125),
    ("textures/3.jpg", 45, 450, 120, 168, 168),
    ("texts/napis_10.jpg", 111, 200, 320, 311, 207),
    ("texts/napis_1.jpg", 127, 400, 120, 403, 140),
    ("texts/napis_4.jpg", 149, 240, 80, 369, 95),
    ("texts/napis_9.jpg", 184, 240, 140, 479, 280),
    ("texts/napis_3.jpg", 191, 400, 266, 207, 96),
    ("texts/napis_11.jpg", 225, 340, 150, 594, 204),
    ("texts/napis_7.jpg", 231, 450, 300, 359, 181),
    ("texts/napis_12.jpg", 263, 240, 100, 382, 132),
    ("texts/napis_13.jpg", 263, 420, 370, 302, 122),
]


def luma_of(path):
    return np.asarray(Image.open(path).convert("RGB"), dtype=np.float64) @ LUMA


def caption_ratio(still, picture, cx, cy, w, h):
    """Glyph and between means, pooled std and their ratio, or None."""
    pic = Image.open(picture).convert("RGB").resize((w, h), Image.BILINEAR)
    pic = np.asarray(pic, dtype=np.float64) @ LUMA
    x0, y0 = int(round(cx - w / 2)), int(round(cy - h / 2))
    sx0, sy0 = max(0, x0), max(0, y0)
    sx1, sy1 = min(still.shape[1], x0 + w), min(still.shape[0], y0 + h)
    if sx1 <= sx0 or sy1 <= sy0:
        return None
    screen = still[sy0:sy1, sx0:sx1]
    pic = pic[sy0 - y0:sy1 - y0, sx0 - x0:sx1 - x0]
    peak = pic.max()
    glyph = pic > 0.5 * peak
    if not glyph.any():
        return None
    ys, xs = np.nonzero(glyph)
    box = np.zeros_like(glyph)
    box[ys.min():ys.max() + 1, xs.min():xs.max() + 1] = True
    between = box & (pic < 0.08 * peak)
    if not between.any():
        return None
    g, b = screen[glyph], screen[between]
    pooled = np.sqrt((g.var() + b.var()) / 2)
    return g.mean(), b.mean(), pooled, abs(g.mean() - b.mean()) / max(pooled, 1e-6)


def captions(stills, data):
    print(f"{'caption':24s} {'s':>4s} {'glyph':>6s} {'between':>8s} {'std':>6s} {'ratio':>6s}")
    for picture, second, cx, cy, w, h in CAPTIONS:
        path = os.path.join(data, picture)
        if second not in stills or not os.path.exists(path):
            continue
        result = caption_ratio(luma_of(stills[second]), path, cx, cy, w, h)
        if result is None:
            continue
        glyph, between, spread, ratio = result
        print(f"{picture:24s} {second:4d} {glyph:6.1f} {between:8.1f} {spread:6.1f} {ratio:6.2f}")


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
    luma = rgb @ LUMA
    h, w = luma.shape
    blocks = luma[: h // 16 * 16, : w // 16 * 16].reshape(h // 16, 16, w // 16, 16)
    rg = r - g
    yb = 0.5 * (r + g) - b
    return {
        "luma": luma.mean(),
        "contrast": blocks.std(axis=(1, 3)).mean() / 255.0,
        "black": (luma < 16).mean() * 100,
        "white": (luma > 240).mean() * 100,
        "colour": np.hypot(rg.std(), yb.std()) + 0.3 * np.hypot(rg.mean(), yb.mean()),
        "_luma": luma,
    }


def read_stills(folder):
    stills = {}
    for path in glob.glob(os.path.join(folder, "frame_*.png")):
        ms = int(re.search(r"frame_(\d+)\.png", path).group(1))
        if ms % 1000 == 0:
            stills[ms // 1000] = path
    return stills


def table(by_part, rows):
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


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    per_second = "--per-second" in argv
    data = argv[argv.index("--data") + 1] if "--data" in argv else os.path.join(ROOT, "build", "data")
    rows = timeline()
    stills = read_stills(argv[1])
    by_part = {name: [] for _, _, name in rows}
    previous = None
    for s in sorted(stills):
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
    table(by_part, rows)
    captions(stills, data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
