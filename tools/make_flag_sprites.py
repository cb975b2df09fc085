#!/usr/bin/env python3
"""Draws the "flags" sprite set: 104 small made-up flags (stripes, crosses, discs, diagonals)
in one atlas, assets/sprites/flags.png, with its cell list assets/sprites/flags.json.
Deterministic: running it again gives the same files."""
import json
import os
import random

from asset_files import png

W, H = 48, 32          # one flag
COLS, COUNT = 13, 104  # 8 rows
PAD = 2

PALETTE = [
    (206, 17, 38), (0, 82, 147), (255, 255, 255), (0, 122, 61), (252, 209, 22), (0, 0, 0),
    (239, 125, 0), (0, 159, 227), (117, 44, 140), (180, 0, 40), (16, 51, 112), (92, 184, 92),
]




def flag(rng):
    colors = rng.sample(PALETTE, 3)
    kind = rng.randrange(7)
    px = [[(0, 0, 0)] * W for _ in range(H)]
    for y in range(H):
        for x in range(W):
            if kind == 0:    # three vertical bands
                c = colors[min(2, x * 3 // W)]
            elif kind == 1:  # three horizontal bands
                c = colors[min(2, y * 3 // H)]
            elif kind == 2:  # a cross
                c = colors[1] if abs(x - W // 3) < 4 or abs(y - H // 2) < 4 else colors[0]
            elif kind == 3:  # a disc
                c = colors[1] if (x - W / 2) ** 2 + (y - H / 2) ** 2 < (H * 0.3) ** 2 else colors[0]
            elif kind == 4:  # a diagonal
                c = colors[0] if x * H < y * W else colors[1]
            elif kind == 5:  # stripes
                c = colors[(y // 4) % 2]
            else:            # a band and a triangle at the hoist
                c = colors[2] if x < (H / 2 - abs(y - H / 2)) * 1.2 else colors[min(1, y * 2 // H)]
            px[y][x] = c
    return px


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "sprites")
    rng = random.Random(2026)
    rows = (COUNT + COLS - 1) // COLS
    aw, ah = COLS * (W + PAD), rows * (H + PAD)
    atlas = [[0, 0, 0, 0] * aw for _ in range(ah)]
    for i in range(COUNT):
        fx, fy = (i % COLS) * (W + PAD), (i // COLS) * (H + PAD)
        for y, line in enumerate(flag(rng)):
            for x, (r, g, b) in enumerate(line):
                o = (fx + x) * 4
                atlas[fy + y][o:o + 4] = [r, g, b, 255]
    with open(os.path.join(root, "flags.png"), "wb") as f:
        f.write(png(aw, ah, atlas))
    spec = {"image": "flags.png",
            "grid": {"cellWidth": W, "cellHeight": H, "columns": COLS, "count": COUNT, "spacing": PAD}}
    with open(os.path.join(root, "flags.json"), "w") as f:
        json.dump(spec, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
