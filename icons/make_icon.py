#!/usr/bin/env python3
"""Draws the program's 512 x 512 RGBA icon: a rounded tile with a heat map
running from cold blue to warm red, crossed by isotherm curves around a
thermal bridge. Run it to regenerate icon.png (python3 standard library only)."""
import math
import struct
import sys
import zlib

SIZE = 512
RADIUS = 96
ISOTHERMS = 7


def ramp(t):
    # blue -> cyan -> yellow -> red
    stops = [(0.0, (40, 80, 200)), (0.35, (40, 190, 220)), (0.65, (250, 215, 60)), (1.0, (220, 50, 40))]
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            f = (t - t0) / (t1 - t0)
            return tuple(round(a + (b - a) * f) for a, b in zip(c0, c1))
    return stops[-1][1]


def field(x, y):
    # Temperature falls from the warm left to the cold right; a bridge in the
    # middle pulls the isotherms towards it.
    u = x / SIZE
    v = (y - SIZE / 2) / SIZE
    bridge = 0.18 * math.exp(-(v * v) / 0.02) * math.exp(-((u - 0.5) ** 2) / 0.08)
    return min(1.0, max(0.0, 1.0 - u + bridge))


def coverage(x, y):
    # Antialiased rounded square: distance to the rounded rectangle's edge.
    cx = min(max(x, RADIUS), SIZE - RADIUS)
    cy = min(max(y, RADIUS), SIZE - RADIUS)
    d = math.hypot(x - cx, y - cy) - RADIUS
    return min(1.0, max(0.0, 0.5 - d))


def pixel(x, y):
    a = coverage(x + 0.5, y + 0.5)
    if a <= 0:
        return (0, 0, 0, 0)
    t = field(x + 0.5, y + 0.5)
    r, g, b = ramp(t)
    level = t * (ISOTHERMS + 1)
    nearest = abs(level - round(level))
    if 0 < round(level) <= ISOTHERMS and nearest < 0.06:
        r, g, b = (255, 255, 255)
    return (r, g, b, round(255 * a))


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "icon.png"
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    with open(out, "wb") as f:
        f.write(png(SIZE, SIZE, rows))


if __name__ == "__main__":
    main()
