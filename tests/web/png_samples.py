#!/usr/bin/env python3
"""Writes PNGs of every colour type and depth PNG allows, plain and interlaced, with and
without transparency, a smooth 16-bit picture whose colours fall between the palette's,
colours that all but tie between two of the palette's, and some that bax refuses, into
OUTDIR: the inputs on which the web build's conversions are held against the native bax's
(png_node.sh). Made with zlib and struct only.
usage: png_samples.py OUTDIR"""
import os
import struct
import sys
import zlib

ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def rows_of(width, height, colour_type, depth, interlaced, sample):
    """The filtered rows of sample(x, y, channel), pass by pass, the filters in turn."""
    channels = CHANNELS[colour_type]
    bits = channels * depth
    step = max(1, bits // 8)
    out = bytearray()
    kind = 0
    for x0, y0, dx, dy in ADAM7 if interlaced else [(0, 0, 1, 1)]:
        xs = range(x0, width, dx)
        if not xs:
            continue
        prior = None
        for y in range(y0, height, dy):
            packed = 0
            for x in xs:
                for c in range(channels):
                    packed = packed << depth | sample(x, y, c)
            nbits = len(xs) * bits
            row = (packed << (-nbits % 8)).to_bytes((nbits + 7) // 8, "big")
            prior = prior or bytes(len(row))
            out.append(kind)
            for i, v in enumerate(row):
                a = row[i - step] if i >= step else 0
                b = prior[i]
                c = prior[i - step] if i >= step else 0
                guess = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
                out.append((v - guess) & 0xFF)
            prior = row
            kind = (kind + 1) % 5
    return bytes(out)


def png(width, height, colour_type, depth, sample, interlaced=False, palette=b"", trns=None):
    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 1 if interlaced else 0)
    body = chunk(b"IHDR", header) + chunk(b"gAMA", struct.pack(">I", 45455))
    if palette:
        body += chunk(b"PLTE", palette)
    if trns is not None:
        body += chunk(b"tRNS", trns)
    data = zlib.compress(rows_of(width, height, colour_type, depth, interlaced, sample), 9)
    return b"\x89PNG\r\n\x1a\n" + body + chunk(b"IDAT", data) + chunk(b"IEND", b"")


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    seed = [2024]

    def random():
        seed[0] = (seed[0] * 1103515245 + 12345) & 0xFFFFFFFF
        return seed[0] >> 8

    made = {}
    types = [(0, [1, 2, 4, 8, 16]), (2, [8, 16]), (3, [1, 2, 4, 8]), (4, [8, 16]), (6, [8, 16])]
    for colour_type, depths in types:
        for depth in depths:
            top = (1 << depth) - 1
            for interlaced in (False, True):
                width, height = 37, 23
                # Smooth ramps with a little noise: colours between the palette's, some near
                # the middle between two.
                def sample(x, y, c, top=top):
                    ramp = (x * 7 + y * 5 + c * 40) % 256
                    return min(top, ramp * top // 255 + (random() % 3 if top > 3 else 0))
                palette, trns = b"", None
                if colour_type == 3:
                    colours = min(top + 1, 23)
                    palette = bytes(random() % 256 for _ in range(3 * colours))
                    trns = bytes(random() % 256 for _ in range(colours // 2))
                    sample = lambda x, y, c, n=colours: (x * 3 + y) % n
                elif colour_type in (0, 2):
                    trns = b"".join(struct.pack(">H", sample(0, 0, c)) for c in range(CHANNELS[colour_type]))
                name = f"type{colour_type}-{depth}bit{'-interlaced' if interlaced else ''}"
                made[name] = png(width, height, colour_type, depth, sample, interlaced, palette, trns)
    # A 16-bit picture of smooth colours, the kind a photo editor writes.
    made["smooth-16bit"] = png(160, 100, 2, 16, lambda x, y, c: (x * 409 + y * 263 + c * 9000 + x * y * 3) % 65536)
    # Colours that lie so nearly between two of the palette's that the last bit of a cube
    # root decides (the C libraries' cube roots differ there).
    ties = [(3, 228, 167), (171, 138, 252), (172, 141, 255), (209, 67, 204)]
    made["near-ties"] = png(4, 1, 2, 8, lambda x, y, c: ties[x][c])
    # What bax refuses: a bad CRC, a file cut short, wider than the screen, a palette index
    # beyond the palette.
    good = made["type2-8bit"]
    made["refused-crc"] = good[:40] + bytes([good[40] ^ 1]) + good[41:]
    made["refused-cut"] = good[: len(good) - 30]
    made["refused-wide"] = png(700, 2, 0, 8, lambda x, y, c: x % 256)
    made["refused-index"] = png(4, 1, 3, 8, lambda x, y, c: x, palette=bytes(6))
    for name, data in made.items():
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(data)


main()
