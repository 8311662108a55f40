#!/usr/bin/env python3
"""Writes the washing textures of content/textures: the mud a washable part starts with and the
mask of the part the player can reach. Run from the repository root; deterministic."""
import math
import random
import struct
import zlib

SIZE = 256


def write_png(path, rgba_rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rgba_rows)
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                + chunk(b"IEND", b""))


def value_noise(seed, cells):
    rng = random.Random(seed)
    grid = [[rng.random() for _ in range(cells + 1)] for _ in range(cells + 1)]
    for row in grid:
        row[cells] = row[0]  # wraps around the sphere's seam
    def at(u, v):
        x, y = u * cells, v * cells
        x0, y0 = int(x) % cells, min(int(y), cells - 1)
        fx, fy = x - int(x), y - int(y)
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        a = grid[y0][x0] * (1 - fx) + grid[y0][x0 + 1] * fx
        b = grid[y0 + 1][x0] * (1 - fx) + grid[y0 + 1][x0 + 1] * fx
        return a * (1 - fy) + b * fy
    return at


def mud():
    coarse, fine = value_noise(7, 6), value_noise(11, 24)
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            u, v = (x + 0.5) / SIZE, (y + 0.5) / SIZE
            n = 0.65 * coarse(u, v) + 0.35 * fine(u, v)
            shade = 0.28 + 0.42 * n
            # Alpha 0: every texel starts dirty; the clean picture brings alpha 255.
            row += [int(255 * shade), int(255 * shade * 0.78), int(255 * shade * 0.55), 0]
        rows.append(row)
    return rows


def front_mask():
    """The part of a sphere (or capsule) primitive that faces the player: local +z is the face,
    at u = 0.25; 60 degrees either side and 58 up and down (what the player sees well). Row y is texture v = 1 - (y + .5) / size."""
    rows = []
    for y in range(SIZE):
        v = 1 - (y + 0.5) / SIZE
        row = []
        for x in range(SIZE):
            u = (x + 0.5) / SIZE
            angle = abs(u - 0.25) * 360
            inside = angle <= 60 and 0.18 <= v <= 0.82
            row += [255, 255, 255, 255] if inside else [0, 0, 0, 255]
        rows.append(row)
    return rows


write_png("content/textures/Wash_Mud.png", mud())
write_png("content/textures/Wash_Mask.png", front_mask())
