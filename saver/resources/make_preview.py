#!/usr/bin/env python3
"""Draws the preview picture (256 x 192, 24-bit): three framed photographs fanned out over a dusk
gradient. Run it again after changing the drawing: python3 make_preview.py preview.png"""
import math
import struct
import sys
import zlib

WIDTH, HEIGHT = 256, 192


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def background(x, y):
    top, bottom = (18, 24, 58), (92, 58, 110)
    return mix(top, bottom, y / (HEIGHT - 1))


def landscape(u, v, sky_top, sky_bottom, hill):
    """A small landscape in photo coordinates u, v in [0, 1)."""
    horizon = 0.62 + 0.08 * math.sin(u * 6.0 + 1.3)
    if v > horizon:
        return mix(hill, (20, 30, 20), (v - horizon) / (1 - horizon + 1e-9))
    sun = math.hypot(u - 0.7, v - 0.35)
    if sun < 0.12:
        return (255, 236, 170)
    return mix(sky_top, sky_bottom, v / horizon)


PHOTOS = [  # centre x, centre y, width, height, angle (degrees), sky top, sky bottom, hills
    (88, 104, 104, 78, -14, (40, 90, 170), (250, 170, 110), (60, 110, 50)),
    (168, 100, 104, 78, 11, (20, 40, 100), (230, 110, 90), (50, 80, 60)),
    (128, 92, 112, 84, 0, (70, 150, 220), (200, 230, 250), (80, 140, 60)),
]
BORDER = 5


def photo_colour(x, y):
    colour = None
    for cx, cy, w, h, angle, sky_top, sky_bottom, hill in PHOTOS:
        a = math.radians(angle)
        dx, dy = x - cx, y - cy
        px = dx * math.cos(a) + dy * math.sin(a)
        py = -dx * math.sin(a) + dy * math.cos(a)
        if abs(px) <= w / 2 and abs(py) <= h / 2:
            if abs(px) > w / 2 - BORDER or abs(py) > h / 2 - BORDER:
                colour = (246, 244, 236)
            else:
                u = (px + w / 2 - BORDER) / (w - 2 * BORDER)
                v = (py + h / 2 - BORDER) / (h - 2 * BORDER)
                colour = landscape(u, v, sky_top, sky_bottom, hill)
    return colour


def pixel(x, y):
    return photo_colour(x, y) or background(x, y)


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
