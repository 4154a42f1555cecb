#!/usr/bin/env python3
"""Draws the level switch's slider rail and thumb into assets/images/debug/
as small PNG files (run from the repository root)."""
import os
import struct
import zlib

OUT = os.path.join("assets", "images", "debug")


def png(width, height, colour_at):
    rows = b"".join(b"\0" + b"".join(bytes(colour_at(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def main():
    os.makedirs(OUT, exist_ok=True)
    # A dark groove with lighter edges, 16 wide.
    rail = png(16, 16, lambda x, y: (110, 100, 130, 255) if x in (0, 15) else (40, 36, 52, 255))
    # A lantern-coloured thumb, 16 x 32, framed.
    thumb = png(16, 32, lambda x, y: (120, 90, 30, 255) if x in (0, 15) or y in (0, 31) else (250, 228, 168, 255))
    with open(os.path.join(OUT, "switchrail.png"), "wb") as f:
        f.write(rail)
    with open(os.path.join(OUT, "switchthumb.png"), "wb") as f:
        f.write(thumb)


if __name__ == "__main__":
    main()
