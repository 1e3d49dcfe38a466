#!/usr/bin/env python3
"""Draws the application icon at the packaging sizes: icons/32x32.png, 128x128.png,
128x128@2x.png, icon.ico and icon.icns. Run it again after changing the drawing."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(size):
    """A rounded square in deep teal with a white folded page on it, anti-aliased."""
    rows = []
    radius = size * 0.22
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            cx, cy = x + 0.5, y + 0.5
            # Coverage of the rounded square.
            dx = max(radius - cx, 0, cx - (size - radius))
            dy = max(radius - cy, 0, cy - (size - radius))
            edge = radius - math.hypot(dx, dy) if (dx or dy) else radius
            alpha = max(0.0, min(1.0, edge + 0.5)) if (dx or dy) else 1.0
            r, g, b = 0x1F, 0x6F, 0x78
            # The page: a white rectangle with its top-right corner folded.
            left, right = size * 0.30, size * 0.70
            top, bottom = size * 0.22, size * 0.78
            fold = size * 0.14
            inside = left <= cx <= right and top <= cy <= bottom and (cx - (right - fold)) <= (cy - top)
            if inside:
                r, g, b = 0xFA, 0xFA, 0xF5
                # Three text lines.
                for line in range(3):
                    ly = size * (0.46 + line * 0.09)
                    if abs(cy - ly) < size * 0.022 and left + size * 0.06 <= cx <= right - size * 0.06:
                        r, g, b = 0x1F, 0x6F, 0x78
            row += bytes([r, g, b, int(round(alpha * 255))])
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def ico(images):
    """An .ico file that holds PNG images, the form current systems read."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        body += data
    return out + body


def icns(images):
    """An .icns file with PNG entries (ic07: 128, ic08: 256)."""
    body = b""
    for kind, data in images:
        body += kind + struct.pack(">I", len(data) + 8) + data
    return b"icns" + struct.pack(">I", len(body) + 8) + body


def main():
    p32, p128, p256 = png(32), png(128), png(256)
    files = {
        "32x32.png": p32,
        "128x128.png": p128,
        "128x128@2x.png": p256,
        "icon.ico": ico([(32, p32), (128, p128), (256, p256)]),
        "icon.icns": icns([(b"ic07", p128), (b"ic08", p256)]),
    }
    for name, data in files.items():
        with open(os.path.join(HERE, name), "wb") as handle:
            handle.write(data)


if __name__ == "__main__":
    main()
