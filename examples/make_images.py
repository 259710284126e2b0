#!/usr/bin/env python3
"""Writes the small PNG images that the examples and the typesetting tests use."""
import os
import struct
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, pixel):
    rows = b"".join(
        b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def gradient(r, g, b):
    return lambda x, y: (r * x // 63, g * y // 47, b)


IMAGES = {
    "chart.png": gradient(255, 160, 60),
    "left.png": gradient(40, 200, 255),
    "middle.png": gradient(200, 255, 120),
    "right.png": gradient(255, 80, 200),
    "eff-curve.png": gradient(90, 90, 255),
    # A ring, so the logo is not just another gradient.
    "logo.png": lambda x, y: (30, 60, 160) if 12 <= abs(complex(x - 32, y - 24)) <= 20 else (255, 255, 255),
}

if __name__ == "__main__":
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "images")
    os.makedirs(here, exist_ok=True)
    for name, pixel in IMAGES.items():
        with open(os.path.join(here, name), "wb") as out:
            out.write(png(64, 48, pixel))
