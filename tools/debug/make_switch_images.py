#!/usr/bin/env python3
"""Draws the level switch's slider rail and thumb into assets/images/debug/
as small PNG files (run from the repository root)."""
import os
import sys

# The PNG writer of the spline editor's image generator.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "splines"))
from make_editor_images import png  # noqa: E402

OUT = os.path.join("assets", "images", "debug")


def main():
    os.makedirs(OUT, exist_ok=True)
    # A dark groove with lighter edges, 16 wide.
    rail = png(16, 16, [(110, 100, 130, 255) if x in (0, 15) else (40, 36, 52, 255) for y in range(16) for x in range(16)])
    # A lantern-coloured thumb, 16 x 32, framed.
    thumb = png(16, 32, [(120, 90, 30, 255) if x in (0, 15) or y in (0, 31) else (250, 228, 168, 255)
                         for y in range(32) for x in range(16)])
    with open(os.path.join(OUT, "switchrail.png"), "wb") as f:
        f.write(rail)
    with open(os.path.join(OUT, "switchthumb.png"), "wb") as f:
        f.write(thumb)


if __name__ == "__main__":
    main()
