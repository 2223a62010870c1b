#!/usr/bin/env python3
"""Draws the sample CPU's MCU block diagram: the pictures of Config\\KS\\BlckDiag\\default\\
(24-bit bitmaps with ".trn" transparency and "_h" highlight companions) and
CPUs\\Davez\\Davez_BlockDiagram.xml that places them. Our own simple drawings: framed boxes,
the bean-position marker and the frame picture. Run from the repository root; the output is
committed, so the program only runs again when the drawing changes."""

import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
PICTURES = os.path.join(ROOT, "Config", "KS", "BlckDiag", "default")
XML = os.path.join(ROOT, "CPUs", "Davez", "Davez_BlockDiagram.xml")

MAGENTA = (255, 0, 255)  # the transparent colour, taken from the left-upper corner


def write_bmp(path, pixels):
    """pixels: rows from top to bottom of (r, g, b)."""
    height = len(pixels)
    width = len(pixels[0])
    stride = (width * 3 + 3) // 4 * 4
    body = bytearray()
    for row in reversed(pixels):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        body += line
    header = b"BM" + struct.pack("<IHHI", 54 + len(body), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + body)


def box(width, height, fill, border, corner=6):
    """A box with cut corners on a transparent background."""
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            dx = min(x, width - 1 - x)
            dy = min(y, height - 1 - y)
            if dx + dy < corner - 1:
                row.append(MAGENTA)
            elif dx + dy == corner - 1 or dx == 0 or dy == 0 or dx == 1 or dy == 1:
                row.append(border)
            else:
                # a soft vertical shade
                shade = 30 * y // height
                row.append(tuple(max(0, c - shade) for c in fill))
        rows.append(row)
    return rows


def marker(size):
    """The bean-position marker: a dashed square the bean's icon covers."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            edge = x in (0, size - 1) or y in (0, size - 1)
            row.append((128, 128, 128) if edge and (x + y) % 4 < 2 else (240, 240, 240))
        rows.append(row)
    return rows


def save(name, pixels, transparent):
    write_bmp(os.path.join(PICTURES, name + ".bmp"), pixels)
    if transparent:
        with open(os.path.join(PICTURES, name + ".trn"), "w", newline="\r\n") as f:
            f.write("LU\n")


# name, size, fill, highlight fill
BLOCKS = [
    ("core", (150, 90), (200, 200, 230), None),
    ("memory", (150, 60), (220, 220, 220), None),
    ("timer", (110, 60), (170, 220, 170), (120, 240, 120)),
    ("serial", (110, 60), (230, 200, 150), (255, 190, 90)),
    ("adc", (110, 60), (200, 170, 230), (190, 120, 255)),
    ("port", (80, 120), (180, 210, 240), (110, 180, 255)),
    ("watchdog", (110, 60), (240, 180, 180), (255, 120, 120)),
]

BORDER = (40, 40, 80)


def main():
    os.makedirs(PICTURES, exist_ok=True)
    for name, (w, h), fill, highlight in BLOCKS:
        save(name, box(w, h, fill, BORDER), True)
        if highlight:
            save(name + "_h", box(w, h, highlight, BORDER), True)
    save("beanpos", marker(20), False)
    # a frame's picture stays invisible: the frame is drawn by the control
    save("rectBox", [[MAGENTA] * 4 for _ in range(4)], True)

    # Elements: peripheral blocks with a bean position and a "%" label, the core, the
    # memories, the bus lines and a frame around the chip.
    elements = []
    add = elements.append
    add('  <i v="frame" i="rectBox" x="10" y="10" w="620" h="400"/>')
    add('  <d v="chip" te="ATmega328P" x="20" y="16" s="5" bo="1" c="8388608"/>')
    add('  <i v="cpu" i="core" x="245" y="50" mn="none"/>')
    add('  <d v="cpuText" b="cpu" te="AVR core" x="290" y="85" s="4" bo="1"/>')
    add('  <i v="mem" i="memory" x="245" y="170"/>')
    add('  <d v="memText" b="mem" te="Flash, SRAM, EEPROM" x="255" y="192" s="2"/>')
    blocks = [
        ("TC0", "timer", 40, 50, "Timer/Counter0", "timers"),
        ("TC2", "timer", 40, 130, "Timer/Counter2", "timers"),
        ("TC1", "timer", 40, 210, "Timer/Counter1", "timers"),
        ("USART0", "serial", 40, 300, "USART0", "serial"),
        ("ADC", "adc", 460, 300, "A/D converter", "analog"),
        ("WDT", "watchdog", 245, 300, "Watchdog", "system"),
    ]
    for name, picture, x, y, text, group in blocks:
        add(f'  <i v="{name}" i="{picture}" x="{x}" y="{y}" g="{group}">')
        add(f'    <d v="{name}Text" te="{text}" x="{x + 8}" y="{y + 6}" s="2" bo="1"/>')
        add(f'    <d v="{name}Pc" te="%" x="{x + 60}" y="{y + 38}" s="3"/>')
        add(f'    <c v="{name}Bean" i="beanpos" mn="{name}" x="{x + 8}" y="{y + 32}"/>')
        add('  </i>')
    for index, port in enumerate(("PORTB", "PORTC", "PORTD")):
        x = 460 + (index % 2) * 90
        y = 40 + (index // 2) * 130
        add(f'  <i v="{port}" i="port" x="{x}" y="{y}" g="ports">')
        add(f'    <d v="{port}Text" te="{port}" x="{x + 8}" y="{y + 6}" s="3" bo="1"/>')
        add(f'    <d v="{port}Pc" te="%" x="{x + 30}" y="{y + 96}" s="3"/>')
        add(f'    <c v="{port}Bean" i="beanpos" mn="{port}" x="{x + 30}" y="{y + 40}"/>')
        add('  </i>')
    # the data bus and its branches
    add('  <l v="bus" x="200" y="40" r="90" s="350" c="8388608"/>')
    for name, y in (("b0", 80), ("b2", 160), ("b1", 240), ("bu", 330)):
        add(f'  <l v="{name}" x="150" y="{y}" s="50" c="8388608"/>')
    add('  <l v="bc" x="200" y="95" s="45" c="8388608"/>')
    add('  <l v="bm" x="200" y="200" s="45" c="8388608"/>')
    add('  <l v="bw" x="200" y="330" s="45" c="8388608"/>')
    add('  <l v="bp" x="395" y="95" s="65" c="8388608"/>')
    add('  <l v="ba" x="395" y="330" s="65" c="8388608"/>')

    text = ("<blockdiagram>\n"
            "  <Options skin=\"default\" UseRelativeCoords=\"false\"/>\n"
            + "\n".join(elements) + "\n</blockdiagram>\n")
    with open(XML, "w", newline="\r\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
