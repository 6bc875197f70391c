#!/usr/bin/env python3
"""Draws the application icon (a rounded tile with a K) into icons/ at the sizes the packages use."""
import struct
import zlib
from pathlib import Path


def tile(size):
    px = []
    r = size * 0.22
    ink = (250, 246, 238, 255)
    for y in range(size):
        row = []
        for x in range(size):
            # rounded square
            cx = min(max(x + 0.5, r), size - r)
            cy = min(max(y + 0.5, r), size - r)
            inside = (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r
            if not inside:
                row.append((0, 0, 0, 0))
                continue
            t = y / size
            base = (int(38 + 40 * t), int(70 + 30 * t), int(160 - 40 * t), 255)
            u, v = x / size, y / size
            stem = 0.30 <= u <= 0.42 and 0.22 <= v <= 0.78
            d1 = abs((u - 0.42) - (0.50 - v) * 0.85) < 0.065 and 0.22 <= v <= 0.52 and u >= 0.40
            d2 = abs((u - 0.42) - (v - 0.50) * 0.85) < 0.065 and 0.48 <= v <= 0.78 and u >= 0.40
            row.append(ink if (stem or d1 or d2) else base)
        px.append(row)
    return px


def png(size):
    raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in tile(size))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    out = Path(__file__).resolve().parent.parent / "icons"
    out.mkdir(exist_ok=True)
    p32, p128, p256 = png(32), png(128), png(256)
    (out / "32x32.png").write_bytes(p32)
    (out / "128x128.png").write_bytes(p128)
    (out / "128x128@2x.png").write_bytes(p256)
    # ICO and ICNS both carry PNG images directly.
    entries = [(32, p32), (128, p128), (256, p256)]
    offset = 6 + 16 * len(entries)
    ico = struct.pack("<HHH", 0, 1, len(entries))
    body = b""
    for size, data in entries:
        ico += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset + len(body))
        body += data
    (out / "icon.ico").write_bytes(ico + body)
    icns = b"".join(kind + struct.pack(">I", len(data) + 8) + data for kind, data in ((b"ic07", p128), (b"ic08", p256)))
    (out / "icon.icns").write_bytes(b"icns" + struct.pack(">I", len(icns) + 8) + icns)


if __name__ == "__main__":
    main()
