#!/usr/bin/env python3
"""Makes every smaller icon from the program icon (icons/icon.png): the page's
web/public/favicon.ico and favicon.png (32 x 32) and apple-touch-icon.png
(180 x 180), and the packaging icons the application configuration names
(icons/32x32.png, 64x64.png, 128x128.png, 128x128@2x.png, icon.ico,
icon.icns). Python standard library only; run it after changing the icon."""
import struct
import sys
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def read_png_rgba(path):
    data = path.read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG file")
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos : pos + 8])
        body = data[pos + 8 : pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour != 6 or interlace != 0:
                sys.exit(f"{path}: expected 8-bit RGBA without interlacing")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1 : start + 1 + stride])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, rows


def downsample(width, height, rows, size):
    out = []
    for oy in range(size):
        y0, y1 = oy * height // size, max(oy * height // size + 1, (oy + 1) * height // size)
        line = bytearray()
        for ox in range(size):
            x0, x1 = ox * width // size, max(ox * width // size + 1, (ox + 1) * width // size)
            acc = [0, 0, 0, 0]
            for y in range(y0, y1):
                row = rows[y]
                for x in range(x0, x1):
                    for k in range(4):
                        acc[k] += row[x * 4 + k]
            n = (y1 - y0) * (x1 - x0)
            line.extend(round(v / n) for v in acc)
        out.append(line)
    return out


def png_bytes(size, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
        + chunk(b"IDAT", zlib.compress(raw, 9))
        + chunk(b"IEND", b"")
    )


def ico_bytes(images):
    """An ICO file of PNG images, given as (size, png bytes); 256 is written as 0."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, data = b"", b""
    for size, image in images:
        side = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset + len(data))
        data += image
    return header + entries + data


def icns_bytes(images):
    """An ICNS file of PNG images keyed by their OSType (ic07 128, ic08 256, ic09 512)."""
    body = b"".join(kind + struct.pack(">I", 8 + len(image)) + image for kind, image in images)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def main():
    width, height, rows = read_png_rgba(ROOT / "icons" / "icon.png")
    sized = {size: png_bytes(size, downsample(width, height, rows, size)) for size in (32, 64, 128, 180, 256)}
    original = (ROOT / "icons" / "icon.png").read_bytes()

    public = ROOT / "web" / "public"
    public.mkdir(parents=True, exist_ok=True)
    (public / "apple-touch-icon.png").write_bytes(sized[180])
    (public / "favicon.png").write_bytes(sized[32])
    (public / "favicon.ico").write_bytes(ico_bytes([(32, sized[32])]))

    icons = ROOT / "icons"
    (icons / "32x32.png").write_bytes(sized[32])
    (icons / "64x64.png").write_bytes(sized[64])
    (icons / "128x128.png").write_bytes(sized[128])
    (icons / "128x128@2x.png").write_bytes(sized[256])
    (icons / "icon.ico").write_bytes(ico_bytes([(32, sized[32]), (64, sized[64]), (256, sized[256])]))
    (icons / "icon.icns").write_bytes(icns_bytes([(b"ic07", sized[128]), (b"ic08", sized[256]), (b"ic09", original)]))


if __name__ == "__main__":
    main()
