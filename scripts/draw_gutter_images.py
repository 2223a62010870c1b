#!/usr/bin/env python3
"""Draws the editor's 12 x 12 gutter images (code line, breakpoint, breakpoint not in the
target, bookmarks 0-9) as PNG files into src/editor/ui/gutter/. Run it again after changing a
drawing; the images are committed and built into the program as resources."""

import os
import struct
import sys
import zlib

SIZE = 12
CLEAR = (0, 0, 0, 0)

# Digits of a 3 x 5 pixel font, one row a string.
DIGITS = {
    "0": ["###", "#.#", "#.#", "#.#", "###"],
    "1": [".#.", "##.", ".#.", ".#.", "###"],
    "2": ["###", "..#", "###", "#..", "###"],
    "3": ["###", "..#", ".##", "..#", "###"],
    "4": ["#.#", "#.#", "###", "..#", "..#"],
    "5": ["###", "#..", "###", "..#", "###"],
    "6": ["###", "#..", "###", "#.#", "###"],
    "7": ["###", "..#", ".#.", ".#.", ".#."],
    "8": ["###", "#.#", "###", "#.#", "###"],
    "9": ["###", "#.#", "###", "..#", "###"],
}


def blank():
    return [[CLEAR] * SIZE for _ in range(SIZE)]


def disc(pixels, radius, fill, edge=None):
    centre = (SIZE - 1) / 2
    for y in range(SIZE):
        for x in range(SIZE):
            d = ((x - centre) ** 2 + (y - centre) ** 2) ** 0.5
            if d <= radius:
                pixels[y][x] = fill
                if edge is not None and d > radius - 1.2:
                    pixels[y][x] = edge
    return pixels


def code_line():
    return disc(blank(), 2.2, (0, 0, 160, 255))


def breakpoint_set():
    return disc(blank(), 5.0, (220, 0, 0, 255), (128, 0, 0, 255))


def breakpoint_not_set():
    pixels = disc(blank(), 5.0, (200, 200, 200, 255), (160, 0, 0, 255))
    for i in range(3, 9):
        pixels[i][i] = (160, 0, 0, 255)
        pixels[i][SIZE - 1 - i] = (160, 0, 0, 255)
    return pixels


def bookmark(digit):
    pixels = blank()
    for y in range(1, 11):
        for x in range(2, 10):
            edge = y in (1, 10) or x in (2, 9)
            pixels[y][x] = (0, 96, 96, 255) if edge else (255, 240, 150, 255)
    for row, bits in enumerate(DIGITS[digit]):
        for col, bit in enumerate(bits):
            if bit == "#":
                pixels[3 + row][4 + col] = (0, 0, 0, 255)
    return pixels


def write_png(path, pixels):
    raw = b"".join(b"\x00" + b"".join(struct.pack("4B", *p) for p in row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = os.path.join(root, "src", "editor", "ui", "gutter")
    os.makedirs(folder, exist_ok=True)
    images = {"GUTTER_CODE": code_line(), "GUTTER_BREAK": breakpoint_set(),
              "GUTTER_DISBREAK": breakpoint_not_set()}
    for digit in DIGITS:
        images["GUTTER_MARK" + digit] = bookmark(digit)
    for name, pixels in images.items():
        write_png(os.path.join(folder, name + ".png"), pixels)
    return 0


if __name__ == "__main__":
    sys.exit(main())
