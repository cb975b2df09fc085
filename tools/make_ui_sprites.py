#!/usr/bin/env python3
"""Draws the "ui" sprite set of the screens: rounded buttons, panels, the timer disc, one star
per rank, colour-step arrows, the victory crown, HUD icons and the effect sparkles, into one
atlas assets/sprites/ui.png with its named cell list assets/sprites/ui.json.

Shapes are signed-distance functions shaded with one pixel of smooth coverage, so edges stay
soft at any size the canvas scales them to. Deterministic: running it again gives the same files."""
import json
import math
import os

from asset_files import png

ATLAS_W = 1024
PAD = 4




# ---- distance functions (pixels; negative inside) ----

def sd_round_box(x, y, cx, cy, hw, hh, r):
    qx = abs(x - cx) - hw + r
    qy = abs(y - cy) - hh + r
    ox, oy = max(qx, 0.0), max(qy, 0.0)
    return math.hypot(ox, oy) + min(max(qx, qy), 0.0) - r


def sd_circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


def sd_polygon(x, y, pts):
    d = float("inf")
    inside = False
    n = len(pts)
    for i in range(n):
        ax, ay = pts[i]
        bx, by = pts[(i + 1) % n]
        ex, ey = bx - ax, by - ay
        wx, wy = x - ax, y - ay
        ll = ex * ex + ey * ey
        t = 0.0 if ll == 0 else max(0.0, min(1.0, (wx * ex + wy * ey) / ll))
        dx, dy = wx - ex * t, wy - ey * t
        d = min(d, dx * dx + dy * dy)
        if (ay > y) != (by > y) and x < ax + (y - ay) * ex / ey:
            inside = not inside
    d = math.sqrt(d)
    return -d if inside else d


def star_points(cx, cy, outer, inner, n=5, turn=-90.0):
    pts = []
    for i in range(n * 2):
        a = math.radians(turn + i * 180.0 / n)
        r = outer if i % 2 == 0 else inner
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


class Cell:
    """An RGBA float canvas; layers are laid over it with straight-alpha 'over'."""

    def __init__(self, name, w, h):
        self.name, self.w, self.h = name, w, h
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(w * h)]

    def layer(self, sdf, color, box=None, soft=1.0, grow=0.0):
        """sdf(x, y) -> distance; color: (r, g, b, a) in 0..255 or a function (x, y) -> that."""
        x0, y0, x1, y1 = box if box else (0, 0, self.w, self.h)
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.w, int(math.ceil(x1))), min(self.h, int(math.ceil(y1)))
        fixed = None if callable(color) else color
        for y in range(y0, y1):
            py = y + 0.5
            row = y * self.w
            for x in range(x0, x1):
                pxx = x + 0.5
                d = sdf(pxx, py) - grow
                cov = 0.5 - d / soft
                if cov <= 0.0:
                    continue
                if cov > 1.0:
                    cov = 1.0
                r, g, b, a = fixed if fixed else color(pxx, py)
                a = a / 255.0 * cov
                if a <= 0.0:
                    continue
                dst = self.px[row + x]
                da = dst[3]
                oa = a + da * (1.0 - a)
                if oa <= 0.0:
                    continue
                for k, c in enumerate((r, g, b)):
                    dst[k] = (c * a + dst[k] * da * (1.0 - a)) / oa
                dst[3] = oa

    def rgba(self):
        out = []
        for y in range(self.h):
            line = []
            for x in range(self.w):
                r, g, b, a = self.px[y * self.w + x]
                line += [int(round(min(255, max(0, r)))), int(round(min(255, max(0, g)))),
                         int(round(min(255, max(0, b)))), int(round(a * 255))]
            out.append(line)
        return out


def shade(c, f, a=255):
    return tuple(min(255, max(0, v * f)) for v in c[:3]) + (a,)


def vgrad(top, bottom, y0, y1):
    def f(x, y):
        t = min(1.0, max(0.0, (y - y0) / max(1.0, y1 - y0)))
        return tuple(top[i] + (bottom[i] - top[i]) * t for i in range(3)) + (255,)
    return f


# ---- the pieces ----

def button(name, base, w=384, h=128):
    c = Cell(name, w, h)
    r = h * 0.36
    rim = h * 0.09
    hw, hh = w / 2 - 3, (h - rim) / 2 - 3
    cx, cy = w / 2, (h - rim) / 2 + 1
    # a soft drop shadow, the darker rim under the face, the face, a gloss on the upper half
    c.layer(lambda x, y: sd_round_box(x, y, cx, cy + rim + 1, hw, hh, r), (0, 0, 0, 70), soft=3.0)
    c.layer(lambda x, y: sd_round_box(x, y, cx, cy + rim, hw, hh, r), shade(base, 0.62))
    c.layer(lambda x, y: sd_round_box(x, y, cx, cy, hw, hh, r), vgrad(shade(base, 1.18), shade(base, 0.9), cy - hh, cy + hh))
    c.layer(lambda x, y: sd_round_box(x, y, cx, cy - hh * 0.45, hw - r * 0.35, hh * 0.42, r * 0.6), (255, 255, 255, 60))
    c.layer(lambda x, y: abs(sd_round_box(x, y, cx, cy, hw, hh, r)) - 1.2, shade(base, 0.55, 200))
    return c


def panel(name, w, h, fill=(255, 255, 255), edge=(64, 72, 120), radius=40):
    c = Cell(name, w, h)
    hw, hh = w / 2 - 8, h / 2 - 10
    cx, cy = w / 2, h / 2 - 2
    c.layer(lambda x, y: sd_round_box(x, y, cx, cy + 6, hw, hh, radius), (0, 0, 0, 60), soft=4.0)
    c.layer(lambda x, y: sd_round_box(x, y, cx, cy, hw, hh, radius), edge + (255,))
    c.layer(lambda x, y: sd_round_box(x, y, cx, cy - 1, hw - 6, hh - 7, radius - 6),
            vgrad(fill, shade(fill, 0.9), cy - hh, cy + hh))
    return c


def disc(name, size, color=(255, 255, 255)):
    c = Cell(name, size, size)
    m = size / 2
    c.layer(lambda x, y: sd_circle(x, y, m, m, m - 3), color + (255,))
    return c


def ring(name, size):
    c = Cell(name, size, size)
    m = size / 2
    c.layer(lambda x, y: sd_circle(x, y, m, m + 4, m - 4), (0, 0, 0, 70), soft=4.0)
    c.layer(lambda x, y: sd_circle(x, y, m, m, m - 6), (40, 44, 78, 255))
    c.layer(lambda x, y: sd_circle(x, y, m, m, m - 20), (24, 26, 52, 255))
    return c


def star(name, base, size=160):
    c = Cell(name, size, size)
    m = size / 2
    pts = star_points(m, m + 4, m * 0.92, m * 0.46)
    inner = star_points(m, m + 4, m * 0.62, m * 0.31)
    sd = lambda x, y: sd_polygon(x, y, pts) - 5.0  # rounded tips
    c.layer(lambda x, y: sd(x, y - 5), (0, 0, 0, 80), soft=3.0)
    c.layer(sd, shade(base, 0.55))
    c.layer(lambda x, y: sd(x, y) + 6.0, vgrad(shade(base, 1.25), shade(base, 0.85), 8, size - 8))
    c.layer(lambda x, y: sd_polygon(x, y, inner) - 3.0, shade(base, 1.08, 200))
    c.layer(lambda x, y: sd_circle(x, y, m - size * 0.12, m - size * 0.12, size * 0.07), (255, 255, 255, 150), soft=2.0)
    return c


def step_arrow(name, base, left, size=160):
    c = Cell(name, size, size)
    m = size / 2
    rim = 9
    c.layer(lambda x, y: sd_circle(x, y, m, m + rim / 2 + 3, m - 10), (0, 0, 0, 70), soft=3.0)
    c.layer(lambda x, y: sd_circle(x, y, m, m + rim / 2, m - 10), shade(base, 0.6))
    c.layer(lambda x, y: sd_circle(x, y, m, m - rim / 2, m - 10), vgrad(shade(base, 1.2), shade(base, 0.9), 10, size - 10))
    s = -1 if left else 1
    tri = [(m + s * 30, m - rim / 2), (m - s * 20, m - rim / 2 - 34), (m - s * 20, m - rim / 2 + 34)]
    c.layer(lambda x, y: sd_polygon(x, y, tri) - 6.0, (255, 255, 255, 255))
    return c


def crown(name, w=320, h=250):
    c = Cell(name, w, h)
    gold_top, gold_bottom = (255, 226, 92), (236, 150, 20)
    outline = (150, 82, 10)
    band_y0, band_y1 = h * 0.68, h * 0.9
    pts = [(w * 0.12, band_y0), (w * 0.06, h * 0.26), (w * 0.3, h * 0.46), (w * 0.5, h * 0.12),
           (w * 0.7, h * 0.46), (w * 0.94, h * 0.26), (w * 0.88, band_y0)]
    body = lambda x, y: min(sd_polygon(x, y, pts) - 6.0,
                            sd_round_box(x, y, w / 2, (band_y0 + band_y1) / 2, w * 0.4, (band_y1 - band_y0) / 2, 12))
    c.layer(lambda x, y: body(x, y - 8), (0, 0, 0, 80), soft=4.0)
    c.layer(body, outline + (255,), grow=5.0)
    c.layer(body, vgrad(gold_top, gold_bottom, h * 0.1, h * 0.9))
    c.layer(lambda x, y: sd_round_box(x, y, w / 2, (band_y0 + band_y1) / 2, w * 0.4 - 6, (band_y1 - band_y0) / 2 - 6, 8),
            (255, 196, 60, 255))
    for gx, gy, gr, col in ((w * 0.06, h * 0.22, 17, (80, 200, 255)), (w * 0.5, h * 0.09, 20, (255, 70, 110)),
                            (w * 0.94, h * 0.22, 17, (80, 200, 255))):
        c.layer(lambda x, y, gx=gx, gy=gy, gr=gr: sd_circle(x, y, gx, gy, gr), outline + (255,), grow=4.0)
        c.layer(lambda x, y, gx=gx, gy=gy, gr=gr: sd_circle(x, y, gx, gy, gr), col + (255,))
        c.layer(lambda x, y, gx=gx, gy=gy, gr=gr: sd_circle(x, y, gx - gr * 0.3, gy - gr * 0.3, gr * 0.3), (255, 255, 255, 200))
    bym = (band_y0 + band_y1) / 2
    for gx, col in ((w * 0.3, (255, 70, 110)), (w * 0.5, (80, 220, 120)), (w * 0.7, (255, 70, 110))):
        c.layer(lambda x, y, gx=gx: sd_circle(x, y, gx, bym, 13), outline + (255,), grow=3.0)
        c.layer(lambda x, y, gx=gx: sd_circle(x, y, gx, bym, 13), col + (255,))
    return c


def icon_person(name, s=96):
    c = Cell(name, s, s)
    m = s / 2
    head = lambda x, y: sd_circle(x, y, m, s * 0.3, s * 0.17)
    body = lambda x, y: sd_round_box(x, y, m, s * 0.76, s * 0.3, s * 0.2, s * 0.18)
    both = lambda x, y: min(head(x, y), body(x, y))
    c.layer(both, (30, 34, 70, 255), grow=5.0)
    c.layer(head, (255, 255, 255, 255))
    c.layer(body, (255, 255, 255, 255))
    return c


def icon_skull(name, s=96):
    c = Cell(name, s, s)
    m = s / 2
    cran = lambda x, y: sd_circle(x, y, m, s * 0.42, s * 0.33)
    jaw = lambda x, y: sd_round_box(x, y, m, s * 0.74, s * 0.2, s * 0.13, s * 0.06)
    both = lambda x, y: min(cran(x, y), jaw(x, y))
    c.layer(both, (30, 34, 70, 255), grow=5.0)
    c.layer(both, (255, 255, 255, 255))
    for ex in (m - s * 0.14, m + s * 0.14):
        c.layer(lambda x, y, ex=ex: sd_circle(x, y, ex, s * 0.45, s * 0.09), (30, 34, 70, 255))
    c.layer(lambda x, y: sd_polygon(x, y, [(m, s * 0.55), (m - s * 0.05, s * 0.64), (m + s * 0.05, s * 0.64)]), (30, 34, 70, 255))
    for tx in (m - s * 0.08, m + s * 0.08):
        c.layer(lambda x, y, tx=tx: sd_round_box(x, y, tx, s * 0.8, 1.5, s * 0.07, 1), (30, 34, 70, 255))
    return c


def icon_block(name, s=96):
    c = Cell(name, s, s)
    m = s / 2
    top = [(m, s * 0.1), (s * 0.9, s * 0.3), (m, s * 0.5), (s * 0.1, s * 0.3)]
    left = [(s * 0.1, s * 0.3), (m, s * 0.5), (m, s * 0.92), (s * 0.1, s * 0.72)]
    right = [(m, s * 0.5), (s * 0.9, s * 0.3), (s * 0.9, s * 0.72), (m, s * 0.92)]
    hull = [top[0], top[1], right[2], right[3], left[3], left[0]]
    c.layer(lambda x, y: sd_polygon(x, y, hull), (30, 34, 70, 255), grow=5.0)
    c.layer(lambda x, y: sd_polygon(x, y, top), (255, 214, 84, 255), grow=0.5)
    c.layer(lambda x, y: sd_polygon(x, y, left), (240, 150, 40, 255), grow=0.5)
    c.layer(lambda x, y: sd_polygon(x, y, right), (205, 108, 28, 255), grow=0.5)
    return c


def icon_ad(name, s=96):
    c = Cell(name, s, s)
    m = s / 2
    screen = lambda x, y: sd_round_box(x, y, m, m, s * 0.42, s * 0.32, s * 0.12)
    c.layer(screen, (30, 34, 70, 255), grow=4.0)
    c.layer(screen, (255, 255, 255, 255))
    tri = [(m - s * 0.1, m - s * 0.16), (m + s * 0.18, m), (m - s * 0.1, m + s * 0.16)]
    c.layer(lambda x, y: sd_polygon(x, y, tri) - 3.0, (60, 176, 60, 255))
    return c


def glow(name, s=200):
    c = Cell(name, s, s)
    m = s / 2

    def col(x, y):
        t = min(1.0, math.hypot(x - m, y - m) / (m - 2))
        return (255, 250, 210, 255 * (1.0 - t) ** 2)
    c.layer(lambda x, y: sd_circle(x, y, m, m, m - 2), col)
    return c


def sparkle(name, s=128):
    c = Cell(name, s, s)
    m = s / 2
    pts = star_points(m, m, m * 0.95, m * 0.16, n=4, turn=-90.0)

    def col(x, y):
        t = min(1.0, math.hypot(x - m, y - m) / m)
        return (255, 255, 235, 255 * (1.0 - 0.6 * t))
    c.layer(lambda x, y: sd_polygon(x, y, pts), col)
    return c


def burst(name, s=256):
    c = Cell(name, s, s)
    m = s / 2
    rays = 12

    def sd(x, y):
        a = math.atan2(y - m, x - m)
        k = (a / (2 * math.pi) * rays) % 1.0
        r = math.hypot(x - m, y - m)
        wedge = (abs(k - 0.5) - 0.22) * r * 2 * math.pi / rays
        return max(wedge, r - (m - 2))

    def col(x, y):
        t = min(1.0, math.hypot(x - m, y - m) / m)
        return (255, 240, 170, 200 * (1.0 - t))
    c.layer(sd, col)
    return c


def pill(name, w=300, h=96):
    c = Cell(name, w, h)
    c.layer(lambda x, y: sd_round_box(x, y, w / 2, h / 2, w / 2 - 3, h / 2 - 3, h / 2 - 3), (20, 24, 60, 150))
    return c


RANK_COLOURS = [
    ("rookie", (205, 128, 62)), ("brawler", (176, 188, 206)), ("fighter", (250, 196, 36)),
    ("warrior", (58, 196, 104)), ("champion", (62, 138, 250)), ("legend", (196, 80, 250)),
]


def pieces():
    cells = [
        button("button_green", (88, 200, 64)),
        button("button_blue", (56, 140, 240)),
        button("button_orange", (255, 164, 28)),
        button("button_grey", (150, 156, 172)),
        panel("panel", 400, 320),
        panel("panel_wide", 640, 200, radius=44),
        panel("field", 480, 96, fill=(255, 255, 255), edge=(64, 72, 120), radius=30),
        pill("pill"),
        ring("timer_back", 240),
        disc("timer_fill", 240),
        crown("victory"),
        burst("burst"),
        glow("glow"),
        sparkle("sparkle"),
        step_arrow("arrow_left", (255, 150, 30), True),
        step_arrow("arrow_right", (255, 150, 30), False),
        icon_person("icon_alive"),
        icon_skull("icon_victims"),
        icon_block("icon_blocks"),
        icon_ad("icon_ad"),
    ]
    cells += [star("star_" + n, col) for n, col in RANK_COLOURS]
    return cells


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "sprites")
    cells = pieces()
    # Shelf packing in the listed order: tall pieces first keeps the shelves tight.
    order = sorted(cells, key=lambda c: (-c.h, c.name))
    placed, x, y, shelf = [], PAD, PAD, 0
    for c in order:
        if x + c.w + PAD > ATLAS_W:
            x, y, shelf = PAD, y + shelf + PAD, 0
        placed.append((c, x, y))
        x += c.w + PAD
        shelf = max(shelf, c.h)
    height = y + shelf + PAD
    atlas = [[0] * (ATLAS_W * 4) for _ in range(height)]
    for c, cx, cy in placed:
        for row, line in enumerate(c.rgba()):
            atlas[cy + row][cx * 4:(cx + c.w) * 4] = line
    with open(os.path.join(root, "ui.png"), "wb") as f:
        f.write(png(ATLAS_W, height, atlas))
    spec = {"image": "ui.png",
            "cells": [{"name": c.name, "x": cx, "y": cy, "w": c.w, "h": c.h}
                      for c, cx, cy in sorted(placed, key=lambda p: p[0].name)]}
    with open(os.path.join(root, "ui.json"), "w") as f:
        json.dump(spec, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
