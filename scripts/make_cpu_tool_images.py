#!/usr/bin/env python3
"""Draws the Target CPU window's 18 tool-bar pictures into data/Config/KS/Images/CpuTools/.

Each picture is a handful of shapes on the canvas of make_images.py, named as the window loads
them: ROTACE, USERNAMES, PRINT, ZOOM_PLUS, ZOOM_MINUS, CPURES, CPUNEW, BLCKDIAG, then the block
diagram's editing tools EDIT_CLOSE ... EDIT_REMOVE.

Run once after changing a drawing:  python3 scripts/make_cpu_tool_images.py [data-folder]
"""
import math
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import make_images as mi  # noqa: E402

C = mi


def package(c, x0=3.5, y0=3.5, x1=12.5, y1=12.5, body=mi.CHIP):
    for i in range(3):
        t = x0 + 1.5 + i * (x1 - x0 - 3) / 2
        c.rect(t - 0.6, y0 - 2.2, t + 0.6, y0, mi.GREY)
        c.rect(t - 0.6, y1, t + 0.6, y1 + 2.2, mi.GREY)
        s = y0 + 1.5 + i * (y1 - y0 - 3) / 2
        c.rect(x0 - 2.2, s - 0.6, x0, s + 0.6, mi.GREY)
        c.rect(x1, s - 0.6, x1 + 2.2, s + 0.6, mi.GREY)
    c.rect(x0, y0, x1, y1, body, 0.8)
    c.circle(x0 + 1.6, y0 + 1.6, 0.7, mi.RED)


def turn_arrow(c):
    points = [(8 + 5.5 * math.cos(a), 8 + 5.5 * math.sin(a))
              for a in [math.radians(d) for d in range(-60, 200, 10)]]
    c.polyline(points, 1.8, mi.BLUE)
    x, y = points[0]
    c.poly([(x + 2.5, y - 1.0), (x - 1.5, y - 2.8), (x - 0.2, y + 1.6)], mi.BLUE)


def zoom(c, plus):
    c.ring(6.5, 6.5, 5.0, 1.5, mi.INK)
    c.circle(6.5, 6.5, 3.5, (220, 235, 252))
    c.line(10.2, 10.2, 14.8, 14.8, 2.4, mi.INK)
    c.line(4.3, 6.5, 8.7, 6.5, 1.3, mi.INK)
    if plus:
        c.line(6.5, 4.3, 6.5, 8.7, 1.3, mi.INK)


def printer(c):
    c.rect(4, 1.5, 12, 6, mi.WHITE)
    c.frame(4, 1.5, 12, 6, mi.GREY, 0.6)
    c.rect(1.5, 6, 14.5, 11.5, mi.LIGHT, 1.0)
    c.frame(1.5, 6, 14.5, 11.5, mi.GREY, 0.7, 1.0)
    c.rect(4, 9.5, 12, 14.5, mi.WHITE)
    c.frame(4, 9.5, 12, 14.5, mi.GREY, 0.6)
    c.circle(12.5, 8, 0.7, mi.GREEN)


def balls(c):
    c.rect(1.5, 1.5, 14.5, 14.5, (70, 120, 80), 1.0)
    for i in range(4):
        for j in range(4):
            c.circle(3.7 + i * 2.9, 3.7 + j * 2.9, 1.0, (215, 215, 222))


def diagram(c):
    for x0, y0, x1, y1, colour in ((1, 1.5, 7, 6.5, mi.TEAL), (9, 1.5, 15, 6.5, mi.ORANGE),
                                   (5, 10, 11, 14.5, mi.VIOLET)):
        c.rect(x0, y0, x1, y1, colour, 0.6)
    c.line(7, 4, 9, 4, 1.0, mi.INK)
    c.line(4, 6.5, 4, 12, 1.0, mi.INK)
    c.line(4, 12, 5, 12, 1.0, mi.INK)
    c.line(12, 6.5, 12, 12, 1.0, mi.INK)
    c.line(11, 12, 12, 12, 1.0, mi.INK)


def names(c):
    package(c, 5.5, 5.5, 14, 14)
    c.rect(0.5, 0.5, 9, 5, mi.YELLOW, 0.6)
    c.text(1.3, 0.9, "AB", mi.INK, 0.8)


def new_package(c):
    package(c)
    c.circle(12.5, 3.5, 3.0, mi.YELLOW)
    c.text(11.0, 2.0, "+", mi.INK, 1.0)


def cross(c, colour=mi.RED):
    c.line(3.5, 3.5, 12.5, 12.5, 2.4, colour)
    c.line(12.5, 3.5, 3.5, 12.5, 2.4, colour)


def move(c):
    for a, b in (((8, 1), (8, 15)), ((1, 8), (15, 8))):
        c.line(a[0], a[1], b[0], b[1], 1.4, mi.INK)
    for tip, l, r in (((8, 0.5), (5.8, 3.5), (10.2, 3.5)), ((8, 15.5), (5.8, 12.5), (10.2, 12.5)),
                      ((0.5, 8), (3.5, 5.8), (3.5, 10.2)), ((15.5, 8), (12.5, 5.8), (12.5, 10.2))):
        c.poly([tip, l, r], mi.INK)


def scissors(c):
    c.ring(4.5, 12, 2.5, 1.1, mi.RED)
    c.ring(11.5, 12, 2.5, 1.1, mi.RED)
    c.line(6, 10, 12, 1.5, 1.3, mi.GREY)
    c.line(10, 10, 4, 1.5, 1.3, mi.GREY)


def copy(c):
    for dx in (0, 4):
        c.rect(2 + dx, 1.5 + dx, 10 + dx, 11 + dx, mi.PAPER)
        c.frame(2 + dx, 1.5 + dx, 10 + dx, 11 + dx, mi.GREY, 0.7)
    for y in (8.5, 10.5, 12.5):
        c.line(7.5, y, 12.5, y, 0.7, mi.INK)


def paste(c):
    c.rect(2, 2.5, 11, 14.5, (190, 140, 80), 0.8)
    c.rect(4.5, 1, 8.5, 3.8, mi.GREY, 0.5)
    c.rect(7, 6.5, 14.5, 15, mi.PAPER)
    c.frame(7, 6.5, 14.5, 15, mi.GREY, 0.7)
    for y in (9, 11, 13):
        c.line(8.5, y, 13, y, 0.7, mi.INK)


def select(c):
    c.poly([(3, 1.5), (3, 13.5), (6, 10.5), (8.5, 15), (10.5, 14), (8, 9.5), (12.5, 9.5)], mi.WHITE)
    c.polyline([(3, 1.5), (3, 13.5), (6, 10.5), (8.5, 15), (10.5, 14), (8, 9.5), (12.5, 9.5),
                (3, 1.5)], 0.9, mi.INK)


def block_with(c, mark, colour):
    c.rect(1, 4, 11, 13, mi.TEAL, 0.8)
    c.circle(11.5, 11.5, 4.0, colour)
    c.line(9.2, 11.5, 13.8, 11.5, 1.5, mi.WHITE)
    if mark == "+":
        c.line(11.5, 9.2, 11.5, 13.8, 1.5, mi.WHITE)


DRAW = {
    "ROTACE": lambda c: (package(c, 4.5, 4.5, 11.5, 11.5), turn_arrow(c)),
    "USERNAMES": names,
    "PRINT": printer,
    "ZOOM_PLUS": lambda c: zoom(c, True),
    "ZOOM_MINUS": lambda c: zoom(c, False),
    "CPURES": lambda c: package(c),
    "CPUNEW": balls,
    "BLCKDIAG": diagram,
    "EDIT_CLOSE": lambda c: cross(c),
    "EDIT_OK": lambda c: mi.check(c, mi.GREEN, 2.6),
    "EDIT_LOAD": lambda c: mi.folder(c),
    "EDIT_MOVE": move,
    "EDIT_CUT": scissors,
    "EDIT_COPY": copy,
    "EDIT_PASTE": paste,
    "EDIT_SELECT": select,
    "EDIT_ADD": lambda c: block_with(c, "+", mi.GREEN),
    "EDIT_REMOVE": lambda c: block_with(c, "-", mi.RED),
}


def main():
    data = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                        pathlib.Path(__file__).resolve().parent.parent / "data")
    folder = data / "Config" / "KS" / "Images" / "CpuTools"
    folder.mkdir(parents=True, exist_ok=True)
    for name, fn in DRAW.items():
        c = mi.Canvas(mi.SIZE)
        fn(c)
        (folder / f"{name}.png").write_bytes(mi.png(c.px))
    print(f"{len(DRAW)} pictures written to {folder}")


if __name__ == "__main__":
    main()
