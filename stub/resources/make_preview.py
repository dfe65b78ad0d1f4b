#!/usr/bin/env python3
"""Draws the stand-alone saver's preview picture (256 x 192, 24-bit): a framed seaside photograph on an
easel over a teal gradient. Run it again after changing the drawing: python3 make_preview.py preview.png"""
import math
import struct
import sys
import zlib

WIDTH, HEIGHT = 256, 192
PHOTO = (48, 30, 208, 142)  # left, top, right, bottom of the picture inside its frame
FRAME = 7


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def background(x, y):
    return mix((10, 60, 70), (4, 22, 30), math.hypot(x - WIDTH / 2, y - HEIGHT / 2) / 160)


def seaside(u, v):
    """A beach at sunset in photo coordinates u, v in [0, 1)."""
    if v < 0.55:
        sun = math.hypot(u - 0.3, v - 0.42)
        if sun < 0.09:
            return (255, 230, 150)
        return mix((60, 70, 150), (250, 150, 90), v / 0.55)
    if v < 0.78 - 0.04 * math.sin(u * 9):
        glint = 0.5 + 0.5 * math.sin(u * 40 + v * 90)
        return mix((30, 70, 120), (240, 170, 110), 0.25 * glint * (1 - abs(u - 0.3) * 2))
    return mix((210, 180, 130), (150, 120, 80), (v - 0.78) / 0.22)


def pixel(x, y):
    left, top, right, bottom = PHOTO
    if left <= x < right and top <= y < bottom:
        return seaside((x - left) / (right - left), (y - top) / (bottom - top))
    if left - FRAME <= x < right + FRAME and top - FRAME <= y < bottom + FRAME:
        edge = min(x - (left - FRAME), y - (top - FRAME))
        return (196, 150, 96) if edge < FRAME / 2 else (140, 98, 56)
    # The easel's legs.
    for foot, top_x in ((60, 100), (196, 156)):
        legx = top_x + (foot - top_x) * (y - bottom) / (HEIGHT - bottom) if y >= bottom else None
        if legx is not None and abs(x - legx) < 3:
            return (120, 84, 48)
    return background(x, y)


def png(path):
    rows = b"".join(b"\0" + bytes(c for x in range(WIDTH) for c in pixel(x, y)) for y in range(HEIGHT))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
                  chunk(b"IEND", b""))


if __name__ == "__main__":
    png(sys.argv[1] if len(sys.argv) > 1 else "preview.png")
