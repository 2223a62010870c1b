#!/usr/bin/env python3
"""Draws the sample CPU's peripheral schematic of timer 0: CPUs\\Davez\\BlckDiag\\TC0.jpg, a plain
block drawing of the timer (clock select, counter, two compare units, waveform generator and
interrupt logic joined by lines and arrows), and TC0.map, whose areas lie over its register
blocks. The Peripheral Inspector paints each area's caption itself, so the picture carries only
small labels. Our own drawing; a small baseline JPEG writer is included so that nothing outside
Python is needed. Run from the repository root; the output is committed, so the program only
runs again when the drawing changes."""

import math
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
FOLDER = os.path.join(ROOT, "CPUs", "Davez", "BlckDiag")
WIDTH, HEIGHT = 420, 300

WHITE = (255, 255, 255)
LINE = (40, 40, 40)
BLOCK = (235, 240, 250)
BORDER = (70, 90, 140)
LABEL = (60, 60, 60)

# A 5x7 font for the labels: each glyph is seven rows of five bits, the left pixel highest.
FONT = {
    "0": (14, 17, 19, 21, 25, 17, 14), "1": (4, 12, 4, 4, 4, 4, 14),
    "2": (14, 17, 1, 2, 4, 8, 31), "A": (14, 17, 17, 31, 17, 17, 17),
    "B": (30, 17, 17, 30, 17, 17, 30), "C": (14, 17, 16, 16, 16, 17, 14),
    "D": (30, 17, 17, 17, 17, 17, 30), "E": (31, 16, 16, 30, 16, 16, 31),
    "I": (14, 4, 4, 4, 4, 4, 14), "K": (17, 18, 20, 24, 20, 18, 17),
    "L": (16, 16, 16, 16, 16, 16, 31), "M": (17, 27, 21, 21, 17, 17, 17),
    "N": (17, 25, 21, 19, 17, 17, 17), "O": (14, 17, 17, 17, 17, 17, 14),
    "P": (30, 17, 17, 30, 16, 16, 16), "Q": (14, 17, 17, 17, 21, 18, 13),
    "R": (30, 17, 17, 30, 20, 18, 17), "S": (15, 16, 16, 14, 1, 1, 30),
    "T": (31, 4, 4, 4, 4, 4, 4), "U": (17, 17, 17, 17, 17, 17, 14),
    "V": (17, 17, 17, 17, 17, 10, 4), "W": (17, 17, 17, 21, 21, 21, 10),
    "=": (0, 0, 31, 0, 31, 0, 0), " ": (0, 0, 0, 0, 0, 0, 0),
}


def canvas():
    return [[WHITE] * WIDTH for _ in range(HEIGHT)]


def fill(img, left, top, right, bottom, colour):
    for y in range(max(0, top), min(HEIGHT, bottom + 1)):
        row = img[y]
        for x in range(max(0, left), min(WIDTH, right + 1)):
            row[x] = colour


def frame(img, left, top, right, bottom, colour, thickness=2):
    fill(img, left, top, right, top + thickness - 1, colour)
    fill(img, left, bottom - thickness + 1, right, bottom, colour)
    fill(img, left, top, left + thickness - 1, bottom, colour)
    fill(img, right - thickness + 1, top, right, bottom, colour)


def block(img, left, top, right, bottom):
    fill(img, left, top, right, bottom, BLOCK)
    frame(img, left, top, right, bottom, BORDER)


def hline(img, x0, x1, y):
    fill(img, min(x0, x1), y, max(x0, x1), y + 1, LINE)


def vline(img, x, y0, y1):
    fill(img, x, min(y0, y1), x + 1, max(y0, y1), LINE)


def arrow_right(img, x0, x1, y):
    hline(img, x0, x1 - 6, y)
    for i in range(6):
        fill(img, x1 - 6 + i, y - 5 + i, x1 - 6 + i, y + 6 - i, LINE)


def arrow_down(img, x, y0, y1):
    vline(img, x, y0, y1 - 6)
    for i in range(6):
        fill(img, x - 5 + i, y1 - 6 + i, x + 6 - i, y1 - 6 + i, LINE)


def text(img, x, y, label, colour=LABEL):
    for ch in label:
        for r, bits in enumerate(FONT[ch]):
            for c in range(5):
                if bits & (16 >> c):
                    fill(img, x + c, y + r, x + c, y + r, colour)
        x += 6


# The register blocks: map name list, caption, rectangle (left, top, right, bottom).
AREAS = [
    ("TCCR0B", "Clock select", (20, 30, 120, 70)),
    ("TCNT0", "Counter", (160, 30, 260, 70)),
    ("OCR0A", "Compare A", (160, 110, 260, 150)),
    ("OCR0B", "Compare B", (160, 190, 260, 230)),
    ("TCCR0A", "Waveform", (300, 110, 400, 230)),
    ("TIMSK0,TIFR0", "Interrupt", (20, 110, 120, 230)),
]
# Blocks without an area.
PLAIN = []


def draw():
    img = canvas()
    frame(img, 0, 0, WIDTH - 1, HEIGHT - 1, BORDER, 1)
    text(img, 8, 8, "TIMER COUNTER 0")
    for _, _, (l, t, r, b) in AREAS:
        block(img, l, t, r, b)
    for l, t, r, b in PLAIN:
        block(img, l, t, r, b)
    text(img, 40, 165, "INTERRUPT")
    # clock into the counter, counter into both comparators, comparators to the waveform unit
    text(img, 20, 76, "CLK")
    arrow_right(img, 121, 159, 50)
    arrow_down(img, 210, 71, 109)
    vline(img, 270, 50, 210)
    hline(img, 261, 270, 50)
    arrow_right(img, 261, 299, 130)
    arrow_right(img, 261, 299, 210)
    text(img, 272, 118, "=")
    text(img, 272, 198, "=")
    # compare matches and overflow raise the interrupt flags
    hline(img, 140, 159, 130)
    hline(img, 140, 159, 210)
    vline(img, 140, 130, 210)
    hline(img, 121, 140, 170)
    # outputs of the waveform unit
    arrow_right(img, 401, 418, 150)
    arrow_right(img, 401, 418, 190)
    text(img, 372, 240, "OC0A")
    text(img, 372, 252, "OC0B")
    text(img, 20, 240, "IRQ")
    arrow_down(img, 70, 231, 280)
    return img


# --- a baseline JPEG writer (YCbCr 4:4:4, the standard's example tables) ----------------------

ZIGZAG = [
    0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27,
    20, 13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58,
    59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63]
LUMA_Q = [
    16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56,
    14, 17, 22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113,
    92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
CHROMA_Q = [
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99, 99, 99,
    47, 66, 99, 99, 99, 99, 99, 99] + [99] * 32
DC_LUMA = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
DC_CHROMA = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
AC_LUMA = ([0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D], bytes.fromhex(
    "01020300041105122131410613516107227114328191a1082342b1c11552d1f02433627282090a161718191a"
    "25262728292a3435363738393a434445464748494a535455565758595a636465666768696a737475767778797a"
    "838485868788898a92939495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2"
    "d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4f5f6f7f8f9fa"))
AC_CHROMA = ([0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77], bytes.fromhex(
    "000102031104052131061241510761711322328108144291a1b1c109233352f0156272d10a162434e125f11718"
    "191a262728292a35363738393a434445464748494a535455565758595a636465666768696a737475767778797a"
    "82838485868788898a92939495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9ca"
    "d2d3d4d5d6d7d8d9dae2e3e4e5e6e7e8e9eaf2f3f4f5f6f7f8f9fa"))


def scaled(table, quality):
    scale = 5000 // quality if quality < 50 else 200 - 2 * quality
    return [min(255, max(1, (q * scale + 50) // 100)) for q in table]


def huffman_codes(spec):
    counts, symbols = spec
    codes = {}
    code = 0
    k = 0
    for length in range(1, 17):
        for _ in range(counts[length - 1]):
            codes[symbols[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.bits = 0

    def write(self, value, length):
        for i in range(length - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.bits += 1
            if self.bits == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)
                self.acc = 0
                self.bits = 0

    def flush(self):
        if self.bits:
            self.write((1 << (8 - self.bits)) - 1, 8 - self.bits)


COS = [[math.cos((2 * x + 1) * u * math.pi / 16) for x in range(8)] for u in range(8)]


def fdct(block):
    out = [0.0] * 64
    for v in range(8):
        for u in range(8):
            s = 0.0
            for y in range(8):
                cy = COS[v][y]
                row = block[y * 8:(y + 1) * 8]
                cu = COS[u]
                s += cy * sum(row[x] * cu[x] for x in range(8))
            cu_ = math.sqrt(0.5) if u == 0 else 1.0
            cv_ = math.sqrt(0.5) if v == 0 else 1.0
            out[v * 8 + u] = 0.25 * cu_ * cv_ * s
    return out


def magnitude(value):
    size = abs(value).bit_length()
    bits = value if value >= 0 else value + (1 << size) - 1
    return size, bits


def encode_block(writer, block, quant, dc_codes, ac_codes, previous_dc):
    coeffs = fdct(block)
    q = [int(round(coeffs[ZIGZAG[i]] / quant[ZIGZAG[i]])) for i in range(64)]
    diff = q[0] - previous_dc
    size, bits = magnitude(diff)
    writer.write(*dc_codes[size])
    if size:
        writer.write(bits, size)
    run = 0
    for i in range(1, 64):
        if q[i] == 0:
            run += 1
            continue
        while run > 15:
            writer.write(*ac_codes[0xF0])
            run -= 16
        size, bits = magnitude(q[i])
        writer.write(*ac_codes[(run << 4) | size])
        writer.write(bits, size)
        run = 0
    if run:
        writer.write(*ac_codes[0x00])
    return q[0]


def write_jpeg(path, img, quality=90):
    lq = scaled(LUMA_Q, quality)
    cq = scaled(CHROMA_Q, quality)
    codes = [(huffman_codes(DC_LUMA), huffman_codes(AC_LUMA)),
             (huffman_codes(DC_CHROMA), huffman_codes(AC_CHROMA))]
    out = bytearray(b"\xff\xd8")
    out += b"\xff\xe0" + struct.pack(">H5sBBBHHBB", 16, b"JFIF\0", 1, 1, 0, 1, 1, 0, 0)
    for ident, table in ((0, lq), (1, cq)):
        out += b"\xff\xdb" + struct.pack(">HB", 67, ident) + bytes(table[z] for z in ZIGZAG)
    out += b"\xff\xc0" + struct.pack(">HBHHB", 17, 8, HEIGHT, WIDTH, 3)
    out += bytes((1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1))
    for cls, ident, (counts, symbols) in ((0, 0, DC_LUMA), (1, 0, AC_LUMA), (0, 1, DC_CHROMA),
                                          (1, 1, AC_CHROMA)):
        body = bytes([(cls << 4) | ident]) + bytes(counts) + bytes(symbols)
        out += b"\xff\xc4" + struct.pack(">H", len(body) + 2) + body
    out += b"\xff\xda" + struct.pack(">HB", 12, 3) + bytes((1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0))
    writer = BitWriter()
    previous = [0, 0, 0]
    for by in range(0, HEIGHT, 8):
        for bx in range(0, WIDTH, 8):
            planes = ([], [], [])
            for y in range(8):
                row = img[min(by + y, HEIGHT - 1)]
                for x in range(8):
                    r, g, b = row[min(bx + x, WIDTH - 1)]
                    planes[0].append(0.299 * r + 0.587 * g + 0.114 * b - 128)
                    planes[1].append(-0.168736 * r - 0.331264 * g + 0.5 * b)
                    planes[2].append(0.5 * r - 0.418688 * g - 0.081312 * b)
            for c in range(3):
                table = lq if c == 0 else cq
                dc, ac = codes[0 if c == 0 else 1]
                previous[c] = encode_block(writer, planes[c], table, dc, ac, previous[c])
    writer.flush()
    out += writer.out + b"\xff\xd9"
    with open(path, "wb") as f:
        f.write(out)


def write_map(path):
    with open(path, "w", newline="\r\n") as f:
        f.write("; Timer/Counter 0: areas over the register blocks of TC0.jpg\n")
        for names, caption, (l, t, r, b) in AREAS:
            f.write("# " + caption + "\n")
            f.write("RECT %s %d,%d,%d,%d\n" % (names, l + 6, t + 8, r - 6, b - 8))


if __name__ == "__main__":
    os.makedirs(FOLDER, exist_ok=True)
    write_jpeg(os.path.join(FOLDER, "TC0.jpg"), draw())
    write_map(os.path.join(FOLDER, "TC0.map"))
