#!/usr/bin/python3
"""Per-part look figures over a folder of stills one second apart.

usage: parts_measure.py STILLS_DIR [--skip SECONDS,...]
Stills are named frame_<ms>.png (the show's --out naming). For each part it
prints the median and minimum local contrast, mean luma, the shares of
near-black and clipped-white pixels and the colourfulness, leaving out the
seconds given with --skip (the show's own flashes and fades).
"""
import glob
import os
import re
import sys

import numpy as np
from PIL import Image

PARTS = [("letters", 0, 31), ("title", 31, 46), ("psycho", 46, 100),
         ("metaballs", 100, 134), ("lattice", 134, 168), ("tunnel", 168, 210),
         ("tentacles", 210, 241), ("finale", 241, 290)]


def figures(path):
    rgb = np.asarray(Image.open(path).convert("RGB"), dtype=np.float64)
    y = rgb @ np.array([0.299, 0.587, 0.114])
    h, w = (y.shape[0] // 16) * 16, (y.shape[1] // 16) * 16
    blocks = y[:h, :w].reshape(h // 16, 16, w // 16, 16)
    contrast = blocks.std(axis=(1, 3)).mean() / 255
    rg = rgb[..., 0] - rgb[..., 1]
    yb = (rgb[..., 0] + rgb[..., 1]) / 2 - rgb[..., 2]
    colour = np.hypot(rg.std(), yb.std()) + 0.3 * np.hypot(rg.mean(), yb.mean())
    return dict(luma=y.mean(), contrast=contrast, black=(y < 16).mean() * 100,
                white=(y > 240).mean() * 100, colour=colour)


def main():
    folder = sys.argv[1]
    skip = set()
    if "--skip" in sys.argv:
        skip = {int(s) for s in sys.argv[sys.argv.index("--skip") + 1].split(",") if s}
    stills = {}
    for path in glob.glob(os.path.join(folder, "frame_*.png")):
        ms = int(re.search(r"frame_(\d+)", path).group(1))
        stills[ms // 1000] = path
    print("%-10s %4s %6s %6s %6s %6s %6s %6s %6s" % (
        "part", "n", "luma", "c_med", "c_min", "blk%", "wht%", "wht_mx", "colour"))
    for name, start, end in PARTS:
        secs = [s for s in sorted(stills) if start + (2 if start == 0 else 0) <= s < end
                and s not in skip]
        if not secs:
            continue
        f = [figures(stills[s]) for s in secs]
        c = np.array([x["contrast"] for x in f])
        print("%-10s %4d %6.1f %6.3f %6.3f %6.1f %6.1f %6.1f %6.1f" % (
            name, len(secs), np.median([x["luma"] for x in f]), np.median(c), c.min(),
            np.median([x["black"] for x in f]), np.median([x["white"] for x in f]),
            max(x["white"] for x in f), np.median([x["colour"] for x in f])))
        if "-v" in sys.argv:
            for s, x in zip(secs, f):
                print("   %3d luma %5.1f c %.3f blk %4.1f wht %4.1f col %5.1f" % (
                    s, x["luma"], x["contrast"], x["black"], x["white"], x["colour"]))


if __name__ == "__main__":
    main()
