#!/usr/bin/env python3
"""Draws the spline editor's toolbar buttons and mouse cursors into
assets/splines/Editor/ as small PNG files (run from the repository root).

Buttons are 32 x 32: a framed tile with a letter, bright when on and grey
when off. Cursors are 20 x 20 marks on a transparent background."""
import os
import struct
import zlib

OUT = os.path.join("assets", "splines", "Editor")

# 5 x 7 letters, one string of five bits a row.
GLYPHS = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    "+": ["00000", "00100", "00100", "11111", "00100", "00100", "00000"],
}

# name: (letter, colour when on)
BUTTONS = {
    "BtnAdd": ("+", (60, 200, 60)),
    "BtnAddCross": ("X", (60, 200, 60)),
    "BtnSetAnchor": ("A", (230, 160, 40)),
    "BtnMoveDefault": ("D", (70, 140, 230)),
    "BtnMoveTangent": ("T", (70, 140, 230)),
    "BtnPlay": ("P", (220, 70, 70)),
    "BtnInfo": ("I", (150, 90, 220)),
    "BtnSpline": ("S", (150, 90, 220)),
    "BtnBasepoints": ("B", (150, 90, 220)),
    "BtnSpeedAndTime": ("V", (150, 90, 220)),
    "BtnEditParam": ("E", (150, 90, 220)),
}
SINGLE = {"BtnDel": ("X", (220, 70, 70)), "BtnSave": ("S", (70, 140, 230))}


def png(width, height, pixels):
    rows = b"".join(b"\0" + bytes(c for px in pixels[y * width:(y + 1) * width] for c in px) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def button(letter, colour):
    size = 32
    pixels = []
    for y in range(size):
        for x in range(size):
            edge = x in (0, size - 1) or y in (0, size - 1)
            pixels.append((40, 40, 40, 255) if edge else colour + (255,))
    glyph = GLYPHS[letter]
    # The letter three pixels to a dot, centred.
    left, top = (size - 15) // 2, (size - 21) // 2
    for row, bits in enumerate(glyph):
        for column, bit in enumerate(bits):
            if bit != "1":
                continue
            for dy in range(3):
                for dx in range(3):
                    pixels[(top + row * 3 + dy) * size + left + column * 3 + dx] = (255, 255, 255, 255)
    return png(size, size, pixels)


def cursor(marks):
    size = 20
    pixels = [(0, 0, 0, 0)] * (size * size)
    for x, y in marks:
        if 0 <= x < size and 0 <= y < size:
            pixels[y * size + x] = (255, 255, 255, 255)
    return png(size, size, pixels)


def plus(cx, cy, arm):
    return [(cx + d, cy) for d in range(-arm, arm + 1)] + [(cx, cy + d) for d in range(-arm, arm + 1)]


def main():
    os.makedirs(OUT, exist_ok=True)
    grey = (140, 140, 140)
    for name, (letter, colour) in BUTTONS.items():
        with open(os.path.join(OUT, name + "On.png"), "wb") as f:
            f.write(button(letter, colour))
        with open(os.path.join(OUT, name + "Off.png"), "wb") as f:
            f.write(button(letter, grey))
    for name, (letter, colour) in SINGLE.items():
        with open(os.path.join(OUT, name + ".png"), "wb") as f:
            f.write(button(letter, colour))
    cross = [(x, x) for x in range(4, 16)] + [(x, 19 - x) for x in range(4, 16)]
    ring = [(x, y) for x in range(20) for y in range(20) if 30 <= (x - 10) ** 2 + (y - 6) ** 2 <= 42]
    anchor = ring + [(10, y) for y in range(9, 19)] + [(x, 17) for x in range(4, 17)]
    marks = {"cursorAdd": plus(10, 10, 8), "cursorAddCross": plus(10, 10, 8) + cross, "cursorAnchor": anchor}
    for name, points in marks.items():
        with open(os.path.join(OUT, name + ".png"), "wb") as f:
            f.write(cursor(points))


if __name__ == "__main__":
    main()
