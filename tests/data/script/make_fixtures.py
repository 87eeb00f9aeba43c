#!/usr/bin/env python3
"""Writes the five small test pictures of the script tests as image files (.BAX).

Each picture is a block of its own size and pattern, within the size its page allows, so
that a picture put in the wrong place, with the wrong action or clipped shows in the checks.
The widths are not multiples of 8, so the pad bits and shifted puts are exercised too.
Run from this directory: python3 make_fixtures.py
"""
import struct

# name: (width, height, colour of pixel (x, y))
PICTURES = {
    # Taller than the frame's top edge (row 27), so it covers the outline across its width.
    "KORVANEL.BAX": (165, 33, lambda x, y: (x // 5 + y // 3) % 16),
    # Tall enough to reach text row 14, whose line is written over it.
    "PNTCAN.BAX": (37, 40, lambda x, y: (x * 3 + y) % 16),
    # Reaches into row 19, whose indented line is written over it.
    "1PT.BAX": (75, 12, lambda x, y: 15 - (x + y * 2) % 16),
    # As wide and high as the gap of page 3's row 16 allows, less a few pixels.
    "HOVRAT.BAX": (189, 18, lambda x, y: (x // 7 + y) % 16),
    # Wider than the gap of page 6's row 11, so its right part mixes with the text.
    "P11.BAX": (45, 20, lambda x, y: (x + y * 5) % 15 + 1),
}


def image_block(width, height, colour):
    plane_row = (width + 7) // 8
    data = bytearray(struct.pack("<HH", width, height))
    for y in range(height):
        for plane in range(4):
            row = bytearray(plane_row)
            for x in range(width):
                if colour(x, y) >> plane & 1:
                    row[x // 8] |= 0x80 >> (x % 8)
            data += row
    return bytes(data)


def main():
    for name, (width, height, colour) in PICTURES.items():
        block = image_block(width, height, colour)
        with open(name, "wb") as f:
            f.write(struct.pack("<BHHH", 0xFD, 0xA000, 0, len(block)) + block)


if __name__ == "__main__":
    main()
