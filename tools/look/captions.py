#!/usr/bin/python3
"""Caption legibility at each caption's brightest second.

usage: captions.py STILLS_DIR DATA_DIR
For each caption of the box lattice, tunnel, tentacles and finale: the still
of the second when the caption is brightest, where it is drawn (centre and
size on the 640 x 480 screen, from the parts' schedules), the glyph pixels
(the caption picture's texels above half its peak) against the pixels between
the glyphs (texels under 8 % of its peak inside the glyphs' bounding box).
Prints both means, their pooled standard deviation and the ratio
|glyphs - between| / pooled std (legible at 3 or more).
"""
import os
import sys

import numpy as np
from PIL import Image

# name, second, centre x, centre y, drawn width, drawn height
CAPTIONS = [
    ("napis_4", 149, 240, 80, 369, 95),
    ("napis_9", 184, 240, 140, 479, 280),
    ("napis_3", 191, 400, 266, 207, 96),
    ("napis_11", 225, 340, 150, 594, 204),
    ("napis_7", 231, 450, 300, 359, 181),
    ("napis_12", 263, 240, 100, 382, 132),
    ("napis_13", 263, 420, 370, 302, 122),
]

W = np.array([0.299, 0.587, 0.114])


def main():
    stills, data = sys.argv[1], sys.argv[2]
    print("%-9s %4s %7s %7s %6s %6s" % ("caption", "sec", "glyphs", "between", "std", "ratio"))
    for name, sec, cx, cy, w, h in CAPTIONS:
        path = os.path.join(stills, "frame_%09d.png" % (sec * 1000))
        if not os.path.exists(path):
            continue
        pic = Image.open(os.path.join(data, "texts", name + ".jpg")).convert("RGB")
        pic = np.asarray(pic.resize((w, h), Image.BILINEAR), dtype=np.float64) @ W
        still = np.asarray(Image.open(path).convert("RGB"), dtype=np.float64) @ W
        x0, y0 = int(round(cx - w / 2)), int(round(cy - h / 2))
        screen = np.zeros((h, w))
        valid = np.zeros((h, w), bool)
        for y in range(h):
            for x in range(w):
                sx, sy = x0 + x, y0 + y
                if 0 <= sx < 640 and 0 <= sy < 480:
                    screen[y, x] = still[sy, sx]
                    valid[y, x] = True
        glyph = (pic > 0.5 * pic.max()) & valid
        ys, xs = np.nonzero(glyph)
        box = np.zeros_like(glyph)
        box[ys.min():ys.max() + 1, xs.min():xs.max() + 1] = True
        between = box & (pic < 0.08 * pic.max()) & valid
        g, b = screen[glyph], screen[between]
        pooled = np.sqrt((g.var() + b.var()) / 2)
        print("%-9s %4d %7.1f %7.1f %6.1f %6.2f" % (name, sec, g.mean(), b.mean(), pooled,
                                                   abs(g.mean() - b.mean()) / pooled))


if __name__ == "__main__":
    main()
