#!/usr/bin/env python3
"""Generates the block textures under resources/textures/.

Every image tiles seamlessly (all noise is periodic over the image) and is
mostly light grey: the block colour tints it, so the texture only carries
relief. Run from anywhere; the output is deterministic.

    python3 tools/make_textures.py [output_dir]
"""

import math
import os
import random
import struct
import sys
import zlib

SIZE = 256


def write_png(path, width, height, rows, channels):
    """rows: list of bytearrays, `channels` bytes per pixel (3 = RGB, 4 = RGBA)."""
    color_type = {3: 2, 4: 6}[channels]
    raw = b"".join(b"\x00" + bytes(r) for r in rows)

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, color_type, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


def byte(v):
    return int(round(clamp01(v) * 255))


class PeriodicNoise:
    """Value noise on a lattice of `cells` that wraps, so it tiles over the image."""

    def __init__(self, cells, rng):
        self.cells = cells
        self.grid = [[rng.random() for _ in range(cells)] for _ in range(cells)]

    def at(self, u, v):
        """u, v in image units 0..1 (wrapping)."""
        x = (u % 1.0) * self.cells
        y = (v % 1.0) * self.cells
        x0 = int(x)
        y0 = int(y)
        fx = x - x0
        fy = y - y0
        fx = fx * fx * (3 - 2 * fx)
        fy = fy * fy * (3 - 2 * fy)
        c = self.cells
        g = self.grid
        x0 %= c
        y0 %= c
        x1 = (x0 + 1) % c
        y1 = (y0 + 1) % c
        a = g[y0][x0] + (g[y0][x1] - g[y0][x0]) * fx
        b = g[y1][x0] + (g[y1][x1] - g[y1][x0]) * fx
        return a + (b - a) * fy


class Fbm:
    def __init__(self, base_cells, octaves, rng, gain=0.5):
        self.layers = []
        amp = 1.0
        cells = base_cells
        for _ in range(octaves):
            self.layers.append((PeriodicNoise(cells, rng), amp))
            amp *= gain
            cells *= 2
        self.norm = sum(a for _, a in self.layers)

    def at(self, u, v):
        return sum(n.at(u, v) * a for n, a in self.layers) / self.norm


def field(fn, size=SIZE):
    """fn(u, v) -> grey 0..1, sampled at pixel centres."""
    rows = []
    for y in range(size):
        row = bytearray()
        v = (y + 0.5) / size
        for x in range(size):
            g = byte(fn((x + 0.5) / size, v))
            row += bytes((g, g, g))
        rows.append(row)
    return rows


def wrap_delta(d):
    """Shortest periodic distance component in image units."""
    d = abs(d) % 1.0
    return min(d, 1.0 - d)


class PeriodicCells:
    """Voronoi seeds that wrap around the image."""

    def __init__(self, count, rng):
        self.seeds = [(rng.random(), rng.random()) for _ in range(count)]

    def two_nearest(self, u, v):
        f1 = f2 = 9.0
        i1 = -1
        for i, (sx, sy) in enumerate(self.seeds):
            dx = wrap_delta(u - sx)
            dy = wrap_delta(v - sy)
            d = math.sqrt(dx * dx + dy * dy)
            if d < f1:
                f2 = f1
                f1 = d
                i1 = i
            elif d < f2:
                f2 = d
        return f1, f2, i1


# --- the textures ----------------------------------------------------------


def plastic(rng):
    fine = Fbm(32, 3, rng)
    return field(lambda u, v: 0.93 + 0.07 * fine.at(u, v))


def concrete(rng):
    blotch = Fbm(4, 4, rng)
    grain = Fbm(64, 2, rng)
    pits = PeriodicCells(90, rng)

    def f(u, v):
        g = 0.72 + 0.16 * blotch.at(u, v) + 0.1 * (grain.at(u, v) - 0.5)
        d, _, _ = pits.two_nearest(u, v)
        if d < 0.006:
            g -= 0.12
        return g

    return field(f)


BRICK_ROWS = 4  # per tile; a brick is twice as long as it is high
BRICK_JOINT = 6 / SIZE


def brick_cell(u, v):
    """(row, column, distance to the nearest joint) in image units."""
    row_h = 1.0 / BRICK_ROWS
    row = int(v / row_h)
    shift = 0.25 if row % 2 else 0.0
    uu = (u + shift) % 1.0
    brick_w = 2 * row_h
    col = int(uu / brick_w)
    du = min(uu - col * brick_w, (col + 1) * brick_w - uu)
    dv = min(v - row * row_h, (row + 1) * row_h - v)
    return row, col, min(du, dv)


def bricks(rng):
    tone = [[0.78 + 0.2 * rng.random() for _ in range(8)] for _ in range(BRICK_ROWS)]
    grain = Fbm(32, 3, rng)

    def f(u, v):
        row, col, d = brick_cell(u, v)
        if d < BRICK_JOINT / 2:
            return 0.75
        edge = clamp01((d - BRICK_JOINT / 2) / (3 / SIZE))
        return tone[row][col] * (0.86 + 0.14 * grain.at(u, v)) * (0.9 + 0.1 * edge)

    return field(f)


def bricks_mortar(rng):
    # Red 1 on joints, 0 on bricks.
    return field(lambda u, v: 1.0 if brick_cell(u, v)[2] < BRICK_JOINT / 2 else 0.0)


def wood(rng):
    warp = Fbm(4, 3, rng)
    fibre = Fbm(64, 2, rng)
    rings = 8  # grain lines across the tile

    def f(u, v):
        # Grain runs along v; the warp bends the lines.
        t = u * rings + 1.6 * warp.at(u, v)
        s = 0.5 + 0.5 * math.cos(t * 2 * math.pi)
        g = 0.72 + 0.18 * (s ** 3) + 0.1 * fibre.at(u * 0.25, v)
        return g

    return field(f)


def grass(rng):
    patches = Fbm(4, 3, rng)
    blades = Fbm(64, 3, rng)

    def f(u, v):
        return 0.62 + 0.2 * patches.at(u, v) + 0.3 * (blades.at(u, v) - 0.5) * 2 * 0.5 + 0.05

    return field(f)


def wool(rng):
    soft = Fbm(8, 4, rng)
    fuzz = Fbm(128, 1, rng)

    def f(u, v):
        # Fine knit ridges in v with soft lumps over them.
        ridge = 0.5 + 0.5 * math.sin(v * 2 * math.pi * 32 + 2.0 * soft.at(u, v))
        return 0.76 + 0.1 * ridge + 0.1 * soft.at(u, v) + 0.06 * (fuzz.at(u, v) - 0.5)

    return field(f)


def granite(rng):
    base = Fbm(8, 4, rng)
    specks = Fbm(128, 1, rng)

    def f(u, v):
        s = specks.at(u, v)
        g = 0.68 + 0.2 * base.at(u, v)
        if s > 0.78:
            g -= 0.35
        elif s < 0.2:
            g += 0.15
        return g

    return field(f)


def dried_mud(rng):
    cells = PeriodicCells(40, rng)
    tone = [0.78 + 0.15 * rng.random() for _ in range(40)]
    grain = Fbm(32, 3, rng)
    warp = Fbm(8, 2, rng)

    def f(u, v):
        wu = u + 0.015 * (warp.at(u, v) - 0.5)
        wv = v + 0.015 * (warp.at(v, u) - 0.5)
        f1, f2, i = cells.two_nearest(wu, wv)
        edge = f2 - f1
        g = tone[i] * (0.88 + 0.12 * grain.at(u, v))
        if edge < 0.008:
            g *= 0.35 + 0.65 * (edge / 0.008)
        return g

    return field(f)


def platform_edge_line(rng):
    # A tactile strip: raised domes on a square grid.
    grain = Fbm(32, 2, rng)
    dots = 8

    def f(u, v):
        cu = (u * dots) % 1.0 - 0.5
        cv = (v * dots) % 1.0 - 0.5
        r = math.sqrt(cu * cu + cv * cv)
        base = 0.8 + 0.08 * grain.at(u, v)
        if r < 0.3:
            # Lit from the top left: a bright rim on one side, a shade on the other.
            h = math.sqrt(max(0.0, 0.09 - r * r)) / 0.3
            light = 0.5 - 0.5 * (cu + cv) / 0.42
            return base + 0.12 * h * light - 0.06 * h * (1 - light)
        if r < 0.34:
            return base - 0.1
        return base

    return field(f)


def spawn_icon(rng):
    """Dark marks on white: a ring with an upward arrow, anti-aliased."""
    size = SIZE
    rows = []
    c = size / 2
    for y in range(size):
        row = bytearray()
        for x in range(size):
            px = x + 0.5 - c
            py = y + 0.5 - c
            r = math.hypot(px, py)
            ink = 0.0
            # Ring.
            ring = abs(r - size * 0.38) - size * 0.035
            ink = max(ink, clamp01(0.5 - ring))
            # Arrow shaft.
            shaft = max(abs(px) - size * 0.04, abs(py - size * 0.07) - size * 0.15)
            ink = max(ink, clamp01(0.5 - shaft))
            # Arrow head: a triangle pointing up (smaller y is up in the image).
            top = -size * 0.24
            base_y = -size * 0.06
            if top <= py <= base_y:
                half = (py - top) / (base_y - top) * size * 0.14
                d = abs(px) - half
                ink = max(ink, clamp01(0.5 - d))
            g = byte(1.0 - ink)
            row += bytes((g, g, g, 255))
        rows.append(row)
    return rows


TEXTURES = [
    ("plastic.png", plastic, 3),
    ("concrete.png", concrete, 3),
    ("bricks.png", bricks, 3),
    ("bricks_mortar.png", bricks_mortar, 3),
    ("wood.png", wood, 3),
    ("grass.png", grass, 3),
    ("wool.png", wool, 3),
    ("granite.png", granite, 3),
    ("dried mud.png", dried_mud, 3),
    ("platform edge line.png", platform_edge_line, 3),
    ("spawn.png", spawn_icon, 4),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "textures")
    os.makedirs(out, exist_ok=True)
    for i, (name, make, channels) in enumerate(TEXTURES):
        rng = random.Random(1000 + i)
        rows = make(rng)
        write_png(os.path.join(out, name), SIZE, SIZE, rows, channels)
        print("wrote", name)


if __name__ == "__main__":
    main()
