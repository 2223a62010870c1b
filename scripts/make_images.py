#!/usr/bin/env python3
"""Draws the program's own pictures and writes them into the data tree.

Every built-in image of the main window's two image lists becomes one PNG file under
data/Config/KS/Images/: the name as listed for plain displays (flat colours of the 16-colour
palette) and "_" + name for deep colour, unless the name already starts with "_". The inspector's
35 small pictures (11 x 11, "INSP_LIST" ... "INSP_OPENGRP_DSBL") go into the same folder. The sample beans
and the sample CPU bean get their icon as a 16 x 16 bitmap file beside their description, masked
by its bottom-left pixel. Nothing is copied: each picture is a handful of shapes drawn here.

Run once after changing a drawing:  python3 scripts/make_images.py [data-folder]
"""
import math
import pathlib
import struct
import sys
import zlib

SIZE = 24  # pixels of a list image; the program scales them to the size a window needs
SUB = 4    # samples per pixel in each direction (smooth edges)

# --- a tiny canvas: shapes in a 16 x 16 unit space, drawn with supersampling ------------------


class Canvas:
    def __init__(self, size, units=16):
        self.size = size
        self.units = units  # the drawing space is units x units, scaled to size pixels
        self.px = [[(0, 0, 0, 0)] * size for _ in range(size)]

    def _blend(self, x, y, colour, cover):
        if cover <= 0:
            return
        r, g, b = colour[:3]
        a = (colour[3] if len(colour) > 3 else 255) / 255.0 * cover
        br, bg, bb, ba = self.px[y][x]
        ba /= 255.0
        oa = a + ba * (1 - a)
        if oa <= 0:
            return
        mix = lambda s, d: (s * a + d * ba * (1 - a)) / oa
        self.px[y][x] = (round(mix(r, br)), round(mix(g, bg)), round(mix(b, bb)), round(oa * 255))

    def fill(self, inside, colour, box=None):
        """Paints every pixel by the share of its samples for which inside(u, v) holds."""
        box = box or (0, 0, self.units, self.units)
        scale = self.size / float(self.units)
        x0 = max(0, int(box[0] * scale) - 1)
        y0 = max(0, int(box[1] * scale) - 1)
        x1 = min(self.size, int(math.ceil(box[2] * scale)) + 1)
        y1 = min(self.size, int(math.ceil(box[3] * scale)) + 1)
        for y in range(y0, y1):
            for x in range(x0, x1):
                hits = 0
                for sy in range(SUB):
                    for sx in range(SUB):
                        u = (x + (sx + 0.5) / SUB) / scale
                        v = (y + (sy + 0.5) / SUB) / scale
                        if inside(u, v):
                            hits += 1
                self._blend(x, y, colour, hits / (SUB * SUB))

    # shapes ------------------------------------------------------------------------------------
    def rect(self, x0, y0, x1, y1, colour, radius=0.0):
        def inside(u, v):
            if not (x0 <= u <= x1 and y0 <= v <= y1):
                return False
            if radius <= 0:
                return True
            cx = min(max(u, x0 + radius), x1 - radius)
            cy = min(max(v, y0 + radius), y1 - radius)
            return (u - cx) ** 2 + (v - cy) ** 2 <= radius ** 2
        self.fill(inside, colour, (x0, y0, x1, y1))

    def frame(self, x0, y0, x1, y1, colour, width=1.0, radius=0.0):
        def inside(u, v):
            def within(a0, b0, a1, b1, r):
                if not (a0 <= u <= a1 and b0 <= v <= b1):
                    return False
                if r <= 0:
                    return True
                cx = min(max(u, a0 + r), a1 - r)
                cy = min(max(v, b0 + r), b1 - r)
                return (u - cx) ** 2 + (v - cy) ** 2 <= r ** 2
            return within(x0, y0, x1, y1, radius) and not within(
                x0 + width, y0 + width, x1 - width, y1 - width, max(0.0, radius - width))
        self.fill(inside, colour, (x0, y0, x1, y1))

    def circle(self, cx, cy, r, colour):
        self.fill(lambda u, v: (u - cx) ** 2 + (v - cy) ** 2 <= r * r, colour,
                  (cx - r, cy - r, cx + r, cy + r))

    def ring(self, cx, cy, r, width, colour):
        self.fill(lambda u, v: (r - width) ** 2 <= (u - cx) ** 2 + (v - cy) ** 2 <= r * r,
                  colour, (cx - r, cy - r, cx + r, cy + r))

    def line(self, x0, y0, x1, y1, width, colour):
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy or 1e-9
        half = width / 2.0

        def inside(u, v):
            t = max(0.0, min(1.0, ((u - x0) * dx + (v - y0) * dy) / length2))
            px, py = x0 + t * dx - u, y0 + t * dy - v
            return px * px + py * py <= half * half
        self.fill(inside, colour, (min(x0, x1) - half, min(y0, y1) - half,
                                   max(x0, x1) + half, max(y0, y1) + half))

    def polyline(self, points, width, colour):
        for a, b in zip(points, points[1:]):
            self.line(a[0], a[1], b[0], b[1], width, colour)

    def poly(self, points, colour):
        def inside(u, v):
            odd = False
            j = len(points) - 1
            for i, (xi, yi) in enumerate(points):
                xj, yj = points[j]
                if (yi > v) != (yj > v) and u < (xj - xi) * (v - yi) / (yj - yi) + xi:
                    odd = not odd
                j = i
            return odd
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self.fill(inside, colour, (min(xs), min(ys), max(xs), max(ys)))

    def text(self, x, y, text, colour, cell=1.0):
        """Letters of the 3 x 5 font below, cell units per dot, from the top-left corner."""
        for ch in text:
            rows = FONT.get(ch.upper(), FONT["?"])
            for j, row in enumerate(rows):
                for i, dot in enumerate(row):
                    if dot == "#":
                        self.rect(x + i * cell, y + j * cell, x + (i + 1) * cell,
                                  y + (j + 1) * cell, colour)
            x += 4 * cell


FONT = {
    "A": ["###", "#.#", "###", "#.#", "#.#"], "B": ["##.", "#.#", "##.", "#.#", "##."],
    "C": ["###", "#..", "#..", "#..", "###"], "D": ["##.", "#.#", "#.#", "#.#", "##."],
    "E": ["###", "#..", "##.", "#..", "###"], "F": ["###", "#..", "##.", "#..", "#.."],
    "G": ["###", "#..", "#.#", "#.#", "###"], "H": ["#.#", "#.#", "###", "#.#", "#.#"],
    "I": ["###", ".#.", ".#.", ".#.", "###"], "K": ["#.#", "#.#", "##.", "#.#", "#.#"],
    "L": ["#..", "#..", "#..", "#..", "###"], "M": ["#.#", "###", "###", "#.#", "#.#"],
    "N": ["##.", "#.#", "#.#", "#.#", "#.#"], "O": ["###", "#.#", "#.#", "#.#", "###"],
    "P": ["###", "#.#", "###", "#..", "#.."], "R": ["##.", "#.#", "##.", "#.#", "#.#"],
    "S": ["###", "#..", "###", "..#", "###"], "T": ["###", ".#.", ".#.", ".#.", ".#."],
    "U": ["#.#", "#.#", "#.#", "#.#", "###"], "W": ["#.#", "#.#", "###", "###", "#.#"],
    "X": ["#.#", "#.#", ".#.", "#.#", "#.#"], "0": ["###", "#.#", "#.#", "#.#", "###"],
    "1": [".#.", "##.", ".#.", ".#.", "###"], "2": ["###", "..#", "###", "#..", "###"],
    "3": ["###", "..#", ".##", "..#", "###"], "6": ["###", "#..", "###", "#.#", "###"],
    "8": ["###", "#.#", "###", "#.#", "###"], "?": ["###", "..#", ".##", "...", ".#."],
    "!": [".#.", ".#.", ".#.", "...", ".#."], "/": ["..#", "..#", ".#.", "#..", "#.."],
    "+": ["...", ".#.", "###", ".#.", "..."], "-": ["...", "...", "###", "...", "..."],
}

# --- colours --------------------------------------------------------------------------------------
INK = (40, 40, 48)
WHITE = (255, 255, 255)
PAPER = (250, 250, 244)
GREY = (150, 150, 156)
LIGHT = (214, 214, 220)
RED = (214, 48, 40)
GREEN = (40, 160, 64)
BLUE = (44, 100, 200)
YELLOW = (246, 200, 40)
ORANGE = (236, 130, 30)
TEAL = (30, 150, 160)
VIOLET = (130, 70, 180)
CHIP = (60, 64, 72)
FOLDER = (236, 190, 70)

# --- reusable pieces --------------------------------------------------------------------------


def document(c, colour=PAPER, lines=INK, x0=3.0, x1=12.5):
    c.poly([(x0, 1.5), (x1 - 3, 1.5), (x1, 4.5), (x1, 14.5), (x0, 14.5)], colour)
    c.polyline([(x0, 1.5), (x1 - 3, 1.5), (x1, 4.5), (x1, 14.5), (x0, 14.5), (x0, 1.5)], 0.8,
               GREY)
    c.poly([(x1 - 3, 1.5), (x1, 4.5), (x1 - 3, 4.5)], LIGHT)
    if lines:
        for y in (6.5, 8.5, 10.5, 12.5):
            c.line(x0 + 1.8, y, x1 - 1.8, y, 0.7, lines)


def labelled_document(c, label, colour):
    document(c, lines=None)
    c.rect(3.5, 8.5, 14.8, 14.5, colour, 1.0)
    c.text(4.3, 9.1, label, WHITE, 0.95)


def folder(c, colour=FOLDER, mark=None):
    c.poly([(1, 3.5), (6, 3.5), (7.5, 5), (15, 5), (15, 13.5), (1, 13.5)], colour)
    c.rect(1, 6.5, 15, 13.5, tuple(min(255, v + 22) for v in colour))
    c.frame(1, 3.5, 15, 13.5, (150, 110, 30), 0.6)
    if mark:
        c.circle(11.5, 10.5, 3.0, mark)


def chip(c, label=None, body=CHIP):
    for i in range(4):
        y = 4 + i * 2.7
        c.rect(1, y, 3, y + 1.2, GREY)
        c.rect(13, y, 15, y + 1.2, GREY)
    c.rect(3, 2.5, 13, 14, body, 1.0)
    c.circle(5, 4.5, 0.8, GREY)
    if label:
        c.text(8 - 2 * len(label) + 0.5, 6.8, label, WHITE, 1.0)


def check(c, colour=GREEN, width=2.0, box=(3, 4, 13, 13)):
    x0, y0, x1, y1 = box
    c.polyline([(x0, (y0 + y1) / 2), (x0 + (x1 - x0) * 0.38, y1 - 1),
                (x1, y0)], width, colour)


def check_box(c, tick=None, fill=WHITE, border=GREY):
    c.rect(2, 2, 14, 14, fill, 1.5)
    c.frame(2, 2, 14, 14, border, 1.0, 1.5)
    if tick:
        check(c, tick, 2.0, (4, 4.5, 12, 11.5))


def badge(c, colour, mark):
    c.circle(8, 8, 6.5, colour)
    c.text(6.5, 5.5, mark, WHITE, 1.0)


def arrow(c, left, colour=BLUE):
    if left:
        c.poly([(2, 8), (8, 2.5), (8, 5.5), (14, 5.5), (14, 10.5), (8, 10.5), (8, 13.5)], colour)
    else:
        c.poly([(14, 8), (8, 2.5), (8, 5.5), (2, 5.5), (2, 10.5), (8, 10.5), (8, 13.5)], colour)


def floppy(c, x=0.0, y=0.0, colour=BLUE, s=1.0):
    c.rect(x + 2 * s, y + 2 * s, x + 14 * s, y + 14 * s, colour, 1.0 * s)
    c.rect(x + 4.5 * s, y + 2 * s, x + 11.5 * s, y + 6.5 * s, LIGHT)
    c.rect(x + 9 * s, y + 2.8 * s, x + 10.5 * s, y + 5.8 * s, colour)
    c.rect(x + 4 * s, y + 9 * s, x + 12 * s, y + 14 * s, WHITE)


def bolt(c, colour=YELLOW, edge=ORANGE):
    pts = [(9.5, 1), (3.5, 9), (7.5, 9), (6, 15), (12.5, 6.5), (8.5, 6.5), (10.5, 1)]
    c.poly(pts, colour)
    c.polyline(pts + [pts[0]], 0.6, edge)


def magnifier(c):
    c.ring(6.5, 6.5, 4.8, 1.6, INK)
    c.circle(6.5, 6.5, 3.2, (200, 225, 250))
    c.line(10, 10, 14.5, 14.5, 2.2, INK)


def window(c, inner):
    c.rect(1.5, 2, 14.5, 14, WHITE)
    c.rect(1.5, 2, 14.5, 4.5, BLUE)
    c.frame(1.5, 2, 14.5, 14, GREY, 0.8)
    inner(c)


def clock_face(c, rim=INK):
    c.circle(8, 8, 6.5, WHITE)
    c.ring(8, 8, 6.5, 1.2, rim)
    c.line(8, 8, 8, 4, 1.1, INK)
    c.line(8, 8, 11, 9.5, 1.1, INK)


def led(c, colour):
    c.circle(8, 6.5, 4.5, colour)
    c.circle(6.8, 5.3, 1.3, (255, 255, 255, 170))
    c.rect(3, 10.5, 13, 12, GREY)
    c.line(6, 12, 6, 15, 1, GREY)
    c.line(10, 12, 10, 15, 1, GREY)


def wrench(c):
    c.line(4, 12, 10, 6, 2.4, GREY)
    c.ring(11, 5, 3.2, 1.6, GREY)


def enabled_state(c, doc_colour):
    document(c, x0=5.5, x1=15)
    c.rect(8, 9.5, 14, 14, doc_colour, 0.8)
    check(c, GREEN, 2.2, (1, 3, 8, 9))


# --- the drawings, by name ---------------------------------------------------------------------

def d(fn):
    return fn


DRAW = {
    # tool images
    "ARROWLEFT": lambda c: arrow(c, True),
    "ARROWRIGHT": lambda c: arrow(c, False),
    "FILEOPEN": lambda c: (folder(c), c.poly([(3, 13.5), (5.5, 7.5), (16, 7.5), (13.5, 13.5)],
                                             (250, 214, 110))),
    "FILESAVE": lambda c: floppy(c),
    "GENERATE": lambda c: bolt(c),
    "CHECK": lambda c: check(c, GREEN, 2.6),
    "HEADER": lambda c: labelled_document(c, "H", TEAL),
    "CODE": lambda c: labelled_document(c, "C", BLUE),
    "PRINTER": lambda c: (c.rect(4, 1.5, 12, 7, WHITE), c.frame(4, 1.5, 12, 7, GREY, 0.7),
                          c.rect(1.5, 6, 14.5, 12, GREY, 1.0), c.rect(4, 10, 12, 14.5, WHITE),
                          c.frame(4, 10, 12, 14.5, INK, 0.6), c.circle(12.5, 8, 0.8, GREEN)),
    "FONT": lambda c: (c.poly([(2, 14), (7, 2), (9, 2), (14, 14), (11.5, 14), (8, 5), (4.5, 14)],
                              INK), c.rect(5, 9.5, 11, 11, INK)),
    "CLOSEFILE": lambda c: (document(c), c.line(8, 8, 14, 14, 1.8, RED),
                            c.line(14, 8, 8, 14, 1.8, RED)),
    "UNDO": lambda c: (c.polyline([(13, 13), (13, 8), (10, 5.5), (5, 5.5)], 1.8, BLUE),
                       c.poly([(1.5, 5.5), (6, 1.5), (6, 9.5)], BLUE)),
    "REDO": lambda c: (c.polyline([(3, 13), (3, 8), (6, 5.5), (11, 5.5)], 1.8, BLUE),
                       c.poly([(14.5, 5.5), (10, 1.5), (10, 9.5)], BLUE)),
    "FIND": magnifier,
    "REPLACE": lambda c: (magnifier(c), c.poly([(9, 1), (15, 4), (9, 7)], ORANGE)),
    "EXTTOOL": wrench,
    "QUEST_MARK": lambda c: badge(c, BLUE, "?"),
    "ASMBL": lambda c: labelled_document(c, "A", VIOLET),
    "VIW_PRJPAN": lambda c: window(c, lambda w: (
        w.line(3.5, 6, 3.5, 12.5, 0.8, GREY), w.line(3.5, 7.5, 6, 7.5, 0.8, GREY),
        w.line(3.5, 10, 6, 10, 0.8, GREY), w.line(3.5, 12.5, 6, 12.5, 0.8, GREY),
        w.rect(6.5, 6.8, 12.5, 8.2, FOLDER), w.rect(6.5, 9.3, 12.5, 10.7, GREEN),
        w.rect(6.5, 11.8, 12.5, 13.2, GREEN))),
    "VIW_BEANINSP": lambda c: window(c, lambda w: [
        (w.rect(3, y, 7.5, y + 1.4, GREY), w.rect(8.5, y, 13, y + 1.4, TEAL))
        for y in (6, 8.5, 11)]),
    "VIW_CPUSTR": lambda c: chip(c, "C"),
    "VIW_RESMET": lambda c: (c.rect(2, 9, 5, 14, GREEN), c.rect(6.5, 5, 9.5, 14, ORANGE),
                             c.rect(11, 2, 14, 14, RED), c.line(1, 14.5, 15, 14.5, 1, INK)),
    "VIW_DRVS": lambda c: labelled_document(c, "D", ORANGE),
    "VIW_ERRORS": lambda c: badge(c, RED, "!"),
    "VIW_EVENTS": lambda c: (c.circle(8, 8, 7, (250, 236, 190)), bolt(c)),
    "CPU_CHIP2": lambda c: chip(c, "2", (40, 70, 120)),
    "OPENINTO": lambda c: (folder(c), arrow_into(c)),
    "OPTIONS": lambda c: [(c.rect(2, y, 6, y + 3.5, WHITE), c.frame(2, y, 6, y + 3.5, GREY, 0.7),
                           c.rect(7.5, y + 1, 14, y + 2.5, INK)) for y in (1.5, 6.2, 11)] and
    check(c, GREEN, 1.4, (2.5, 1.5, 6, 4.8)),
    "FILESAVEALL": lambda c: (floppy(c, -1.5, -1.5, BLUE, 0.85), floppy(c, 2.5, 2.5, BLUE, 0.85)),
    "FILESAVEDALL": lambda c: (floppy(c, -1.5, -1.5, GREY, 0.85),
                               floppy(c, 2.5, 2.5, GREY, 0.85)),
    # fixed state and node images
    "FREE": lambda c: c.ring(8, 8, 4.5, 1.4, GREEN),
    "ERROR!": lambda c: badge(c, RED, "!"),
    "METHOD": lambda c: (c.poly([(8, 1.5), (14.5, 8), (8, 14.5), (1.5, 8)], GREEN),
                         c.poly([(8, 4.5), (11.5, 8), (8, 11.5), (4.5, 8)], (120, 210, 130))),
    "EVENT": lambda c: bolt(c),
    "OK_STATE": lambda c: check(c, GREEN, 2.4),
    "MORE": lambda c: (c.poly([(3, 6), (13, 6), (8, 12)], INK),),
    "ERROR2": lambda c: (c.line(3, 3, 13, 13, 2.6, RED), c.line(13, 3, 3, 13, 2.6, RED)),
    "PROPERTY": lambda c: (c.rect(2, 2, 14, 14, LIGHT, 1.0), c.rect(4, 5, 12, 6.3, INK),
                           c.rect(4, 8, 12, 9.3, INK), c.rect(4, 11, 9, 12.3, INK)),
    "VCC": lambda c: (c.circle(8, 8, 6, (255, 226, 220)), c.rect(7, 3.5, 9, 12.5, RED),
                      c.rect(3.5, 7, 12.5, 9, RED)),
    "GND": lambda c: (c.line(8, 1.5, 8, 8, 1.4, INK), c.rect(2.5, 8, 13.5, 9.4, INK),
                      c.rect(4.5, 10.5, 11.5, 11.9, INK), c.rect(6.5, 13, 9.5, 14.4, INK)),
    "ADDRBUS": lambda c: bus(c, "A", BLUE),
    "DATABUS": lambda c: bus(c, "D", GREEN),
    "ADDRDATA": lambda c: bus(c, "AD", TEAL),
    "CTRL_BUS": lambda c: bus(c, "C", ORANGE),
    "CHIP_SELECT": lambda c: (c.rect(1, 3, 15, 13, (255, 240, 210), 1.5),
                              c.text(2.5, 5.5, "CS", INK, 1.2)),
    "DISABLED": lambda c: (c.ring(8, 8, 6.5, 1.6, GREY), c.line(3.6, 12.4, 12.4, 3.6, 1.6, GREY)),
    "OTHER": lambda c: c.circle(8, 8, 3.5, GREY),
    "NIC": lambda c: (c.rect(1, 3, 15, 13, LIGHT, 1.5), c.text(2.5, 5.5, "NC", INK, 1.2)),
    "CONFIG": lambda c: [c.line(3, y, 13, y, 1.0, GREY) or c.rect(x - 1.3, y - 1.6, x + 1.3,
                                                                 y + 1.6, BLUE, 0.6)
                         for x, y in ((6, 4), (10, 8), (5, 12))],
    "FPGA": lambda c: (chip(c, None, (60, 90, 60)), [c.rect(x, y, x + 1.6, y + 1.6, (150, 220, 150))
                                                     for x in (5, 7.5, 10) for y in (5, 7.5, 10)]),
    "FLDR": lambda c: folder(c),
    "SEL_NEVER": lambda c: (check_box(c, None, LIGHT, LIGHT), c.rect(5, 7.3, 11, 8.7, GREY)),
    "SEL_NO": lambda c: check_box(c),
    "SEL_ALWAYS": lambda c: check_box(c, GREY, LIGHT),
    "SEL_YES": lambda c: check_box(c, GREEN),
    "PROGRAM": lambda c: document(c, PAPER, BLUE),
    "TOOL": wrench,
    "GENER": lambda c: (document(c, PAPER, GREY), c.poly(
        [(11.5, 6), (8.5, 11), (10.5, 11), (9.5, 15), (13.5, 9.5), (11.5, 9.5), (12.5, 6)],
        ORANGE)),
    "FLDR_BUSY": lambda c: folder(c, FOLDER, ORANGE),
    "FLDR_FULL": lambda c: folder(c, FOLDER, RED),
    "RESERVED1": lambda c: c.rect(3, 3, 13, 13, LIGHT, 1.0),
    "RESERVED2": lambda c: c.frame(3, 3, 13, 13, LIGHT, 1.2, 1.0),
    "ENBL_NO_GEN": lambda c: enabled_state(c, LIGHT),
    "ENBL_SMART_GEN": lambda c: enabled_state(c, BLUE),
    "ENBL_SMART_CHGEN": lambda c: enabled_state(c, ORANGE),
    "ENBL_ALW_GEN": lambda c: enabled_state(c, RED),
    "UNUSED_IN": lambda c: (c.rect(9, 3, 15, 13, LIGHT, 1.0), arrow_small(c, 1, 9, GREY)),
    "UNUSED_OUT": lambda c: (c.rect(1, 3, 7, 13, LIGHT, 1.0), arrow_small(c, 7, 15, GREY)),
    "INIT_CODE": lambda c: labelled_document(c, "I", GREEN),
    "DOC_TXT": lambda c: labelled_document(c, "T", GREY),
    "DOC_XML": lambda c: labelled_document(c, "X", ORANGE),
    "DOC_PDF": lambda c: labelled_document(c, "P", RED),
    "DOC_HTM": lambda c: labelled_document(c, "H", BLUE),
    # named bean images
    "CPU_CHIP": lambda c: chip(c, "C"),
    "BITIO": lambda c: io_box(c, "1", GREEN),
    "BITSIO": lambda c: io_box(c, "11", GREEN),
    "BYTEIO": lambda c: io_box(c, "8", TEAL),
    "BYTE2IO": lambda c: io_box(c, "16", TEAL),
    "WORDIO": lambda c: io_box(c, "W", BLUE),
    "EXTINT": lambda c: (c.rect(1, 10, 15, 12, GREY), c.poly(
        [(9, 0.5), (4, 7), (7.5, 7), (6, 11), (11.5, 4.5), (8, 4.5), (10, 0.5)], ORANGE)),
    "TMRCNTR": lambda c: (clock_face(c, BLUE),),
    "CLOCK": lambda c: clock_face(c),
    "SDISP": lambda c: (c.rect(2.5, 1, 13.5, 15, INK, 1.0), c.text(4.8, 3, "8", RED, 2.0)),
    "WATCHDOG": lambda c: (c.circle(8, 9, 6, (230, 200, 160)), c.circle(5.5, 8, 1, INK),
                           c.circle(10.5, 8, 1, INK), c.circle(8, 11, 1.4, INK),
                           c.poly([(2, 2), (5, 6), (2, 7)], (160, 110, 60)),
                           c.poly([(14, 2), (11, 6), (14, 7)], (160, 110, 60))),
    "FILE": lambda c: document(c),
    "KEYBOARD": lambda c: (c.rect(1, 4, 15, 13, GREY, 1.0), [
        c.rect(x, y, x + 2, y + 1.8, WHITE) for x in (2.5, 5.5, 8.5, 11.5) for y in (5.5, 8.2)],
        c.rect(4, 10.8, 12, 12, WHITE)),
    "SIGNAL": lambda c: c.polyline([(1 + i * 0.5, 8 - 5 * math.sin(i * 0.5 * math.pi / 3.5))
                                    for i in range(29)], 1.4, BLUE),
    "FLIPFLOP": lambda c: (c.rect(3, 1.5, 13, 14.5, WHITE, 0.8), c.frame(3, 1.5, 13, 14.5, INK,
                                                                       0.9, 0.8),
                           c.text(4.5, 5.5, "FF", INK, 1.0)),
    "TIMEDATE": lambda c: (c.rect(2, 3, 14, 14.5, WHITE, 1.0), c.rect(2, 3, 14, 6.5, RED, 1.0),
                           c.frame(2, 3, 14, 14.5, GREY, 0.7, 1.0), c.rect(4.5, 1.5, 5.5, 4.5, INK),
                           c.rect(10.5, 1.5, 11.5, 4.5, INK), c.text(4.6, 7.8, "1", INK, 1.2),
                           c.text(8.6, 7.8, "2", INK, 1.2)),
    "EVCNTR": lambda c: (c.rect(1, 4, 15, 12, INK, 1.0), c.text(2.2, 5.5, "123", YELLOW, 1.0)),
    "LCD": lambda c: (c.rect(1, 3, 15, 13, GREY, 1.0), c.rect(2.5, 4.5, 13.5, 11.5,
                                                            (170, 200, 120)),
                      c.text(3.5, 5.5, "AB", INK, 1.0)),
    "SIGNALMER": lambda c: c.polyline([(1, 12), (4, 12), (4, 4), (8, 4), (8, 12), (12, 12),
                                       (12, 4), (15, 4)], 1.4, VIOLET),
    "PHONE": lambda c: (c.rect(4, 1, 12, 15, INK, 1.5), c.rect(5, 2.5, 11, 8, (160, 200, 240)),
                        [c.rect(x, y, x + 1.4, y + 1.2, WHITE) for x in (5.2, 7.3, 9.4)
                         for y in (9.5, 11.5)]),
    "AD": lambda c: (c.rect(1, 2, 15, 14, (255, 245, 220), 1.0), c.frame(1, 2, 15, 14, ORANGE,
                                                                       0.9, 1.0),
                     c.text(2.5, 5.5, "A/D", INK, 0.9)),
    "USER_DEV": lambda c: (c.rect(2, 2, 14, 14, (220, 230, 245), 1.5),
                           c.frame(2, 2, 14, 14, BLUE, 1.0, 1.5), c.text(6.5, 5.5, "?", BLUE, 1.0)),
    "BULBON": lambda c: (c.circle(8, 6.5, 5.5, YELLOW), c.rect(5.5, 11, 10.5, 14.5, GREY, 0.6),
                         c.line(5.5, 12.5, 10.5, 12.5, 0.6, INK)),
    "RLEDON": lambda c: led(c, RED),
    "GLEDON": lambda c: led(c, GREEN),
    "KEY": lambda c: (c.rect(2, 9, 14, 13, GREY, 1.0), c.rect(4, 4, 12, 10, RED, 1.5)),
    "SFC": lambda c: (c.rect(5, 1, 11, 5, WHITE), c.frame(5, 1, 11, 5, INK, 0.8),
                      c.line(8, 5, 8, 11, 1, INK), c.line(5.5, 8, 10.5, 8, 1.4, INK),
                      c.rect(5, 11, 11, 15, WHITE), c.frame(5, 11, 11, 15, INK, 0.8)),
    "UNSUPPORTED": lambda c: (c.rect(2, 2, 14, 14, LIGHT, 1.5), c.line(3.5, 3.5, 12.5, 12.5, 1.8,
                                                                      RED),
                              c.line(12.5, 3.5, 3.5, 12.5, 1.8, RED)),
}


def arrow_into(c):
    c.poly([(9, 4.5), (13.5, 9), (9, 13.5), (9, 11), (5, 11), (5, 7), (9, 7)], GREEN)


def arrow_small(c, x0, x1, colour):
    c.line(x0, 8, x1 - 2.5, 8, 1.6, colour)
    c.poly([(x1, 8), (x1 - 3, 5), (x1 - 3, 11)], colour)


def bus(c, label, colour):
    c.rect(1, 2.5, 15, 4, colour)
    c.rect(1, 12, 15, 13.5, colour)
    c.text(8 - 2 * len(label) + 0.5, 5.5, label, INK, 1.0)


def io_box(c, label, colour):
    c.rect(3, 2, 13, 14, colour, 1.0)
    for y in (4, 7, 10):
        c.rect(0.5, y, 3, y + 1.4, GREY)
        c.rect(13, y, 15.5, y + 1.4, GREY)
    c.text(8 - 2 * len(label) + 0.5, 5.5, label, WHITE, 1.0)


# The sample beans' own icons (Icon= in their descriptions).
BEAN_ICONS = {
    "Beans/PeriodicTimer/PeriodicTimer": lambda c: clock_face(c, BLUE),
    "Beans/SerialPort/SerialPort": lambda c: (c.rect(1.5, 4, 14.5, 12, (60, 90, 150), 2.0),
                                              [c.circle(x, 6.8, 0.9, WHITE)
                                               for x in (4.5, 7, 9.5, 12)],
                                              [c.circle(x, 9.4, 0.9, WHITE)
                                               for x in (5.8, 8.3, 10.8)]),
    "Beans/DigitalPin/DigitalPin": lambda c: io_box(c, "1", GREEN),
    "Beans/AnalogInput/AnalogInput": DRAW["AD"],
    "Beans/ExternalInterrupt/ExternalInterrupt": DRAW["EXTINT"],
    "Beans/WatchdogReset/WatchdogReset": DRAW["WATCHDOG"],
    "Beans/PulseTally/PulseTally": DRAW["EVCNTR"],
    "Beans/NoticeLamp/NoticeLamp": DRAW["BULBON"],
    "CPUs/Davez/Davez": lambda c: chip(c, "AV", (30, 80, 110)),
}

# --- the lists (the order of the main window's image lists) -----------------------------------
TOOL_NAMES = """ARROWLEFT ARROWRIGHT FILEOPEN _FILESAVE GENERATE CHECK HEADER CODE PRINTER FONT
CLOSEFILE UNDO REDO FIND REPLACE EXTTOOL QUEST_MARK ASMBL VIW_PRJPAN VIW_BEANINSP VIW_CPUSTR
VIW_RESMET VIW_DRVS VIW_ERRORS VIW_EVENTS CPU_CHIP2 _OPENINTO _OPTIONS _FILESAVEALL
_FILESAVEDALL""".split()
FIXED_NAMES = """FREE ERROR! QUEST_MARK METHOD EVENT OK_STATE MORE ERROR2 PROPERTY VCC GND ADDRBUS
DATABUS ADDRDATA CTRL_BUS CHIP_SELECT DISABLED OTHER NIC _CONFIG QUEST_MARK _FPGA ARROWLEFT
ARROWRIGHT _FLDR _SEL_NEVER _SEL_NO _SEL_ALWAYS _SEL_YES _PROGRAM _TOOL _GENER _FLDR_BUSY
_FLDR_FULL _RESERVED1 _RESERVED2 _ENBL_NO_GEN _ENBL_SMART_GEN _ENBL_SMART_CHGEN _ENBL_ALW_GEN
_UNUSED_IN _UNUSED_OUT _INIT_CODE _DOC_TXT _DOC_XML _DOC_PDF _DOC_HTM FREE""".split()
NAMED_NAMES = """CPU_CHIP CPU_CHIP2 BITIO BITSIO BYTEIO BYTE2IO WORDIO EXTINT TMRCNTR CLOCK SDISP
WATCHDOG FILE KEYBOARD SIGNAL FLIPFLOP TIMEDATE EVCNTR LCD SIGNALMER PHONE AD USER_DEV BULBON
RLEDON GLEDON KEY SFC UNSUPPORTED""".split()

# --- the inspector's 35 pictures: 11 x 11, drawn in pixel units, by their index order ---------

INSP_SIZE = 11

INSP_NAMES = """INSP_LIST INSP_MORE INSP_BIN INSP_OCT INSP_DEC INSP_HEX INSP_ADD INSP_DEL
INSP_ADD_DSBL INSP_DEL_DSBL INSP_CHG INSP_SEL INSP_UNS INSP_SELA INSP_UNSA INSP_READ INSP_EDITABLE
INSP_OK INSP_ERR INSP_XTRNEDIT INSP_ERROR INSP_PROPERTY INSP_INHERIT INSP_VISIBLE INSP_UNVISIBLE
INSP_HIDDEN INSP_CLOSEGRP INSP_OPENGRP INSP_NEXT INSP_SHARED_OFF INSP_SHARED_DT INSP_SHARED_RT
INSP_TABLE INSP_CLOSEGRP_DSBL INSP_OPENGRP_DSBL""".split()

# 5 x 7 letters of the number-base buttons
INSP_LETTERS = {
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
}
I_INK = (40, 40, 40)
I_GREY = (150, 150, 150)
I_GREEN = (0, 140, 0)
I_RED = (200, 0, 0)
I_BLUE = (20, 60, 170)
I_GOLD = (250, 200, 60)


def i_letter(c, ch):
    for j, row in enumerate(INSP_LETTERS[ch]):
        for i, dot in enumerate(row):
            if dot == "#":
                c.rect(3 + i, 2 + j, 4 + i, 3 + j, I_BLUE)


def i_plus_minus(c, plus, colour):
    c.rect(2, 4, 9, 7, colour)
    if plus:
        c.rect(4, 2, 7, 9, colour)


def i_group_box(c, plus, colour):
    c.rect(1, 1, 10, 10, WHITE)
    c.frame(1, 1, 10, 10, colour, 1.0)
    c.rect(3, 5, 8, 6, colour)
    if plus:
        c.rect(5, 3, 6, 8, colour)


def i_check_box(c, checked, colour):
    c.rect(1, 1, 10, 10, WHITE)
    c.frame(1, 1, 10, 10, colour, 1.0)
    if checked:
        c.polyline([(3, 5.5), (4.8, 7.5), (8.2, 3.2)], 1.6, colour)


def i_eye(c, colour, crossed=False, faint=False):
    if faint:
        colour = colour + (150,)
    c.fill(lambda u, v: ((u - 5.5) / 5.2) ** 2 + ((v - 5.5) / 3.2) ** 2 <= 1 and
           ((u - 5.5) / 4.2) ** 2 + ((v - 5.5) / 2.2) ** 2 > 1, colour)
    c.circle(5.5, 5.5, 1.8, colour)
    if crossed:
        c.line(1, 10, 10, 1, 1.4, I_RED)


def i_shared(c, left, right):
    c.circle(3.2, 6.8, 2.7, I_INK)
    c.circle(3.2, 6.8, 1.8, left)
    c.circle(7.8, 4.2, 2.7, I_INK)
    c.circle(7.8, 4.2, 1.8, right)


INSP_DRAW = [
    lambda c: c.poly([(2, 4), (9, 4), (5.5, 8)], I_INK),                       # 0 list
    lambda c: [c.rect(x, 7, x + 2, 9, I_INK) for x in (1, 4.5, 8)],            # 1 more
    lambda c: i_letter(c, "B"),                                                # 2 bin
    lambda c: i_letter(c, "O"),                                                # 3 oct
    lambda c: i_letter(c, "D"),                                                # 4 dec
    lambda c: i_letter(c, "H"),                                                # 5 hex
    lambda c: i_plus_minus(c, True, I_GREEN),                                  # 6 add
    lambda c: i_plus_minus(c, False, I_RED),                                   # 7 del
    lambda c: i_plus_minus(c, True, I_GREY),                                   # 8 add, disabled
    lambda c: i_plus_minus(c, False, I_GREY),                                  # 9 del, disabled
    lambda c: (c.polyline([(1, 3.5), (9.5, 3.5)], 1, I_INK),                   # 10 change
               c.poly([(7, 1), (10, 3.5), (7, 6)], I_INK),
               c.polyline([(1.5, 7.5), (10, 7.5)], 1, I_INK),
               c.poly([(4, 5), (1, 7.5), (4, 10)], I_INK)),
    lambda c: i_check_box(c, True, I_INK),                                     # 11 sel
    lambda c: i_check_box(c, False, I_INK),                                    # 12 uns
    lambda c: i_check_box(c, True, I_GREY),                                    # 13 sel, fixed
    lambda c: i_check_box(c, False, I_GREY),                                   # 14 uns, fixed
    lambda c: (c.ring(5.5, 4, 3, 1, (110, 110, 110)),                          # 15 read only
               c.rect(1.5, 4.5, 9.5, 10.5, I_GREY, 0.8),
               c.rect(5, 6.5, 6, 8.5, WHITE)),
    lambda c: (c.line(2.5, 8.5, 8.5, 2.5, 2.2, I_BLUE),                        # 16 editable
               c.poly([(1, 10), (1.5, 8), (3, 9.5)], I_INK)),
    lambda c: c.polyline([(1.5, 5.5), (4.2, 8.3), (9.5, 2.2)], 2, I_GREEN),    # 17 ok
    lambda c: (c.poly([(4, 1), (7, 1), (6, 7), (5, 7)], I_RED),                # 18 err
               c.circle(5.5, 9, 1.3, I_RED)),
    lambda c: (c.rect(0, 1, 11, 10, WHITE),                                    # 19 external edit
               c.frame(0, 1, 11, 10, I_INK, 1),
               c.rect(1, 2, 10, 4, I_BLUE)),
    lambda c: (c.circle(5.5, 5.5, 5.4, I_RED),                                 # 20 error
               c.line(3.5, 3.5, 7.5, 7.5, 1.5, WHITE), c.line(7.5, 3.5, 3.5, 7.5, 1.5, WHITE)),
    lambda c: (c.rect(1, 1, 10, 10, (120, 160, 230)),                          # 21 property
               c.frame(1, 1, 10, 10, I_INK, 1)),
    lambda c: (c.polyline([(2.5, 1), (2.5, 8.5), (9, 8.5)], 1, I_INK),         # 22 inherit
               c.poly([(7, 6), (10, 8.5), (7, 11)], I_INK)),
    lambda c: i_eye(c, I_INK),                                                 # 23 visible
    lambda c: i_eye(c, I_INK, crossed=True),                                   # 24 not visible
    lambda c: i_eye(c, I_GREY, faint=True),                                    # 25 hidden
    lambda c: i_group_box(c, False, I_INK),                                    # 26 close group
    lambda c: i_group_box(c, True, I_INK),                                     # 27 open group
    lambda c: c.poly([(3, 1), (8.5, 5.5), (3, 10)], I_INK),                    # 28 next
    lambda c: i_shared(c, WHITE, WHITE),                                       # 29 shared, off
    lambda c: i_shared(c, I_GOLD, WHITE),                                      # 30 shared, design
    lambda c: i_shared(c, WHITE, I_GOLD),                                      # 31 shared, run
    lambda c: (c.rect(0, 1, 11, 10, WHITE),                                    # 32 table
               c.frame(0, 1, 11, 10, I_INK, 1),
               c.rect(0, 4, 11, 5, I_INK), c.rect(0, 7, 11, 8, I_INK),
               c.rect(4, 1, 5, 10, I_INK)),
    lambda c: i_group_box(c, False, I_GREY),                                   # 33 close, disabled
    lambda c: i_group_box(c, True, I_GREY),                                    # 34 open, disabled
]


def inspector_image(index):
    c = Canvas(INSP_SIZE, INSP_SIZE)
    INSP_DRAW[index](c)
    return c.px


# The 16 colours of a plain display: the low-colour pictures use only these.
VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
       (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
       (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def draw(name, size):
    c = Canvas(size)
    DRAW[name.lstrip("_")](c)
    return c.px


def plain(px):
    """The low-colour form: each pixel the nearest of the 16 colours, fully opaque or clear."""
    out = []
    for row in px:
        line = []
        for r, g, b, a in row:
            if a < 128:
                line.append((0, 0, 0, 0))
                continue
            best = min(VGA, key=lambda v: (v[0] - r) ** 2 + (v[1] - g) ** 2 + (v[2] - b) ** 2)
            line.append(best + (255,))
        out.append(line)
    return out


def png(px):
    height, width = len(px), len(px[0])
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in px)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0,
                                                               0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def bmp(px, key=(255, 0, 255)):
    """A 24-bit bitmap on the key colour, which the bottom-left pixel carries."""
    height, width = len(px), len(px[0])
    stride = (width * 3 + 3) & ~3
    rows = []
    for row in reversed(px):
        line = bytearray()
        for r, g, b, a in row:
            if a < 128:
                r, g, b = key
            else:
                r, g, b = (round(v * a / 255 + w * (255 - a) / 255) for v, w in zip((r, g, b),
                                                                                    WHITE))
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        rows.append(bytes(line))
    image = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(image), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(image), 2835, 2835, 0, 0)
    return header + info + image


def main():
    data = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                        pathlib.Path(__file__).resolve().parent.parent / "data")
    images = data / "Config" / "KS" / "Images"
    images.mkdir(parents=True, exist_ok=True)
    written = 0
    for name in dict.fromkeys(TOOL_NAMES + FIXED_NAMES + NAMED_NAMES):
        px = draw(name, SIZE)
        if name.startswith("_"):
            (images / f"{name}.png").write_bytes(png(px))
            written += 1
        else:
            (images / f"{name}.png").write_bytes(png(plain(px)))
            (images / f"_{name}.png").write_bytes(png(px))
            written += 2
    for index, name in enumerate(INSP_NAMES):
        (images / f"{name}.png").write_bytes(png(inspector_image(index)))
        written += 1
    for rel, fn in BEAN_ICONS.items():
        c = Canvas(16)
        fn(c)
        target = data / f"{rel}.bmp"
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(bmp(c.px))
        written += 1
    print(f"{written} pictures written below {data}")


if __name__ == "__main__":
    main()
