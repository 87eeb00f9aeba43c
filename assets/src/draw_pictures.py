#!/usr/bin/env python3
"""Draws the tutorial's five pictures as 16-colour PNGs in this directory.

Every pixel is a colour number 0-15 of the default EGA palette, so `bax frompng` maps each
one to itself. Shapes are polygons and ellipses filled where they cover a pixel's centre;
outlines, shadows and shading are worked out pixel by pixel from those masks.

    python3 draw_pictures.py [OUT_DIR]

Sizes follow the places the tutorial puts them (x, y of the top left corner):
  korvanel.png  168 x 33  headline, (82, 0) on every page over the frame's top edge (row 27)
  hovrat.png    188 x 18  the file name, in the gap of page 3's row 16 at (230, 206)
  pntcan.png     48 x 35  paint can at (455, 145), right of page 2's text, above row 14
  1pt.png       406 x  6  ornament at (105, 242), under page 2's text, above row 19's line
  p11.png        32 x 20  painter's palette at (349, 146), in page 6's five-space gap, XOR
"""
import math
import os
import struct
import sys
import zlib

# Colour numbers of the default palette.
BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY = range(8)
DARK_GREY, LIGHT_BLUE, LIGHT_GREEN, LIGHT_CYAN, LIGHT_RED, LIGHT_MAGENTA, YELLOW, WHITE = range(8, 16)

EGA_RGB = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]


# --- PNG output -------------------------------------------------------------------------

def write_png(path, canvas):
    """An 8-bit indexed PNG with the sixteen EGA colours as its palette."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\x00" + bytes(row) for row in canvas.rows)
    header = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 3, 0, 0, 0)
    palette = b"".join(bytes(rgb) for rgb in EGA_RGB)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"PLTE", palette) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    temporary = path + ".part"
    with open(temporary, "wb") as out:
        out.write(data)
    os.replace(temporary, path)


# --- Drawing ----------------------------------------------------------------------------

class Canvas:
    def __init__(self, width, height, colour=BLACK):
        self.width, self.height = width, height
        self.rows = [[colour] * width for _ in range(height)]

    def get(self, x, y):
        if 0 <= x < self.width and 0 <= y < self.height:
            return self.rows[y][x]
        return BLACK

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.rows[y][x] = colour

    def paint(self, mask, colour):
        for x, y in mask:
            self.set(x, y, colour)


def inside_polygon(px, py, points):
    """Even-odd rule at a point."""
    inside = False
    j = len(points) - 1
    for i, (xi, yi) in enumerate(points):
        xj, yj = points[j]
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def polygon(points, dx=0, dy=0):
    """The pixels whose centres lie inside the polygon, moved by (dx, dy)."""
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    pixels = set()
    for y in range(math.floor(min(ys)), math.ceil(max(ys)) + 1):
        for x in range(math.floor(min(xs)), math.ceil(max(xs)) + 1):
            if inside_polygon(x + 0.5, y + 0.5, points):
                pixels.add((x + dx, y + dy))
    return pixels


def rect(x0, y0, x1, y1):
    """Pixels x0 <= x < x1, y0 <= y < y1."""
    return {(x, y) for y in range(y0, y1) for x in range(x0, x1)}


def ellipse(cx, cy, rx, ry):
    """Pixels whose centres lie within the ellipse."""
    pixels = set()
    for y in range(math.floor(cy - ry), math.ceil(cy + ry) + 1):
        for x in range(math.floor(cx - rx), math.ceil(cx + rx) + 1):
            if ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1.0:
                pixels.add((x, y))
    return pixels


def rounded_rect(x0, y0, x1, y1, rx, ry):
    """A rectangle [x0, x1) x [y0, y1) with elliptical corners of radii rx, ry."""
    pixels = set()
    for y in range(y0, y1):
        for x in range(x0, x1):
            cx, cy = x + 0.5, y + 0.5
            kx = max(x0 + rx - cx, cx - (x1 - rx), 0) / rx if rx else 0
            ky = max(y0 + ry - cy, cy - (y1 - ry), 0) / ry if ry else 0
            if kx * kx + ky * ky <= 1.0:
                pixels.add((x, y))
    return pixels


def slant(x_top, y_top, x_bottom, y_bottom, width):
    """A stroke from top to bottom whose rows are `width` pixels wide."""
    return polygon([(x_top, y_top), (x_top + width, y_top),
                    (x_bottom + width, y_bottom), (x_bottom, y_bottom)])


def moved(mask, dx, dy):
    return {(x + dx, y + dy) for x, y in mask}


def outline(mask, diagonal=True):
    """Pixels next to the mask but not in it."""
    steps = [(-1, 0), (1, 0), (0, -1), (0, 1)]
    if diagonal:
        steps += [(-1, -1), (1, -1), (-1, 1), (1, 1)]
    return {(x + dx, y + dy) for x, y in mask for dx, dy in steps} - mask


# --- Letters ----------------------------------------------------------------------------
# Each letter is a face of w x h pixels with stems sx wide and bars sy rows high (the EGA's
# pixels are 1.37 times as tall as wide, so bars need fewer rows than stems need columns).

def letter(ch, w, h, sx, sy):
    m = h // 2
    if ch == "K":
        return (rect(0, 0, sx, h) |
                slant(w - sx - 0.5, 0, sx - 0.5, m + 1, sx + 1) |
                slant(sx + 0.5, m - 1, w - sx - 0.5, h, sx + 1))
    if ch == "O":
        return rounded_rect(0, 0, w, h, sx + 1.5, sy + 1.5) - \
            rounded_rect(sx, sy, w - sx, h - sy, 1.5, 1.5)
    if ch == "R":
        bowl_bottom = m + sy // 2 + 1
        bowl = rounded_rect(0, 0, w, bowl_bottom, sx + 1, sy + 1) - \
            rounded_rect(sx, sy, w - sx, bowl_bottom - sy, 1, 1)
        return (bowl | rect(0, 0, sx, h) | rect(0, 0, sx + 2, sy) | rect(0, bowl_bottom - sy, sx + 2, bowl_bottom) |
                slant(sx + 0.5, bowl_bottom - 1, w - sx - 0.5, h, sx + 1))
    if ch == "V":
        half = w / 2
        return (slant(0, 0, half - sx / 2 - 0.5, h, sx + 0.5) |
                slant(w - sx - 0.5, 0, half - sx / 2, h, sx + 0.5))
    if ch == "A":
        half = w / 2
        bar = m + sy // 2
        return (slant(half - sx / 2 - 0.5, 0, 0, h, sx + 0.5) |
                slant(half - sx / 2, 0, w - sx - 0.5, h, sx + 0.5) |
                rect(sx - 1, bar, w - sx + 1, bar + sy))
    if ch == "N":
        return (rect(0, 0, sx, h) | rect(w - sx, 0, w, h) |
                slant(0, 0, w - sx - 1, h, sx + 1))
    if ch == "E":
        middle = m - sy // 2
        return (rect(0, 0, sx, h) | rect(0, 0, w, sy) |
                rect(0, middle, w - 2, middle + sy) | rect(0, h - sy, w, h))
    if ch == "L":
        return rect(0, 0, sx, h) | rect(0, h - sy, w, h)
    if ch == "B":
        top = m + sy // 2
        upper = rounded_rect(0, 0, w - 1, top, sx, sy) - rounded_rect(sx, sy, w - 1 - sx, top - sy, 1, 1)
        lower = rounded_rect(0, top - sy, w, h, sx, sy) - rounded_rect(sx, top, w - sx, h - sy, 1, 1)
        return upper | lower | rect(0, 0, sx, h) | rect(0, 0, sx + 2, sy) | rect(0, h - sy, sx + 2, h)
    if ch == "X":
        return (slant(0, 0, w - sx - 0.5, h, sx + 0.5) |
                slant(w - sx - 0.5, 0, 0, h, sx + 0.5))
    if ch == ".":
        return rect(0, h - sy - 1, sx, h)
    raise ValueError(ch)


def letter_width(ch, w, sx):
    return sx if ch == "." else w


# --- The pictures -----------------------------------------------------------------------

def headline():
    """KORVANEL: white faces, red outlines, a blue shadow below and to the right; under the
    word a red, a white and a blue rule. On a framed page the red rule lies on the frame's
    top edge (row 27), so the frame runs on under the headline."""
    c = Canvas(168, 33)
    w, h, sx, sy, gap = 15, 19, 4, 3, 5
    word = "KORVANEL"
    total = len(word) * w + (len(word) - 1) * gap
    x = (c.width - total) // 2 - 1
    top = 3
    faces = set()
    for ch in word:
        faces |= moved(letter(ch, w, h, sx, sy), x, top)
        x += w + gap
    rims = outline(faces)
    shadow = (moved(faces | rims, 1, 1) | moved(faces | rims, 2, 2)) - faces - rims
    c.paint(shadow, BLUE)
    c.paint(moved(faces | rims, 1, 1) - faces - rims, LIGHT_BLUE)
    c.paint(rims, RED)
    for px, py in faces:
        # The faces shade from white at the top to light grey in their lowest rows, and
        # every face pixel on a rim's upper left edge catches a light red glint.
        row = py - top
        colour = WHITE if row < h - 5 else GREY
        c.set(px, py, colour)
    for px, py in faces:
        if (px - 1, py) in rims and (px, py - 1) in rims:
            c.set(px, py, LIGHT_RED)
    # The rules: red across the whole width on row 27, white and blue shorter beneath it.
    for px in range(c.width):
        c.set(px, 27, RED)
    for px in range(8, c.width - 8):
        c.set(px, 29, WHITE)
    for px in range(20, c.width - 20):
        c.set(px, 31, LIGHT_BLUE)
    return c


def word_clip():
    """KORVANEL.BAX painted on a blue label with a light blue rim, white letters with a
    black shadow, the dot in red."""
    c = Canvas(188, 18)
    plate = rounded_rect(0, 0, c.width, c.height, 6, 4)
    c.paint(plate, BLUE)
    c.paint(plate - rounded_rect(1, 1, c.width - 1, c.height - 1, 5, 3), LIGHT_BLUE)
    w, h, sx, sy, gap = 11, 10, 3, 2, 3
    text = "KORVANEL.BAX"
    total = sum(letter_width(ch, w, sx) for ch in text) + gap * (len(text) - 1)
    x = (c.width - total) // 2
    top = 4
    faces, dot = set(), set()
    for ch in text:
        shape = moved(letter(ch, w, h, sx, sy), x, top)
        (dot if ch == "." else faces).update(shape)
        x += letter_width(ch, w, sx) + gap
    c.paint(moved(faces | dot, 1, 1) - faces - dot, BLACK)
    c.paint(faces, WHITE)
    for px, py in faces:
        if py - top >= h - 3:
            c.set(px, py, LIGHT_CYAN)
    c.paint(dot, LIGHT_RED)
    return c


def paint_can():
    """An open paint can on a wire handle: a metal cylinder lit from the left, a red label
    with yellow bands and a white drop, blue paint inside and running over the rim."""
    c = Canvas(48, 35)
    left, right = 6, 42          # body columns [left, right)
    rim_y, bottom_y = 11, 31     # centre rows of the top and bottom ellipses
    cx = (left + right) / 2
    rx = (right - left) / 2

    def side(px):
        """Where a column lies across the cylinder: -1 at the left edge, 1 at the right."""
        return (px + 0.5 - cx) / rx

    def metal(t):
        if t < -0.85:
            return GREY
        if t < -0.3:
            return WHITE
        if t < 0.5:
            return GREY
        return DARK_GREY

    # The handle: a wire arching from two lugs on the can's sides, lit along its top left.
    for step in range(0, 721):
        t = math.radians(step / 4)
        hx = cx - math.cos(t) * (rx - 1.5)
        hy = rim_y + 1 - math.sin(t) * 11.5
        c.set(int(hx), int(hy), GREY if 25 < step / 4 < 110 else DARK_GREY)
    for lug_x in (left, right - 2):
        c.paint(rect(lug_x, rim_y, lug_x + 2, rim_y + 3), DARK_GREY)
    # The body, with a rib round it above the bottom.
    body = rect(left, rim_y, right, bottom_y) | {p for p in ellipse(cx, bottom_y, rx, 3.2) if p[1] >= bottom_y}
    for px, py in body:
        colour = metal(side(px))
        if py == bottom_y - 1:
            colour = {WHITE: GREY, GREY: DARK_GREY, DARK_GREY: BLACK}[colour]
        c.set(px, py, colour)
    # The label: red, lighter where the light falls, between two yellow bands.
    label_top, label_bottom = 18, 28
    for px, py in body:
        if label_top <= py < label_bottom:
            t = side(px)
            if py in (label_top, label_bottom - 1):
                colour = YELLOW if -0.85 <= t < 0.5 else BROWN
            else:
                colour = LIGHT_RED if -0.85 <= t < -0.3 else RED
            c.set(px, py, colour)
    # On the label, a white drop with a light blue glint.
    dx = cx + 1
    drop = polygon([(dx + 0.5, 19.4), (dx + 3.6, 23.0), (dx + 3.6, 24.6), (dx + 2.4, 25.8),
                    (dx - 1.4, 25.8), (dx - 2.6, 24.6), (dx - 2.6, 23.0)])
    c.paint(drop, WHITE)
    c.set(int(dx) - 1, 23, LIGHT_CYAN)
    c.set(int(dx) - 1, 24, LIGHT_CYAN)
    # The top: the rolled rim, the inside wall at the back, and the paint a little below
    # the rim, so the wall shows as a crescent behind it.
    outer = ellipse(cx, rim_y, rx, 4.6)
    inner = ellipse(cx, rim_y, rx - 2, 3.4)
    c.paint(outer, GREY)
    c.paint({p for p in outer - inner if side(p[0]) < -0.3 and p[1] < rim_y}, WHITE)
    c.paint({p for p in outer - inner if side(p[0]) > 0.5}, DARK_GREY)
    c.paint(inner, DARK_GREY)
    surface = inner & ellipse(cx, rim_y + 2.0, rx - 2, 3.4)
    c.paint(surface, LIGHT_BLUE)
    c.paint(rect(int(cx) - 9, rim_y + 1, int(cx) - 4, rim_y + 2) & surface, LIGHT_CYAN)
    # Paint spilt over the front of the rim and running down the side: the wet lip, then
    # runs of (left column, width, length below the lip) ending in round drops.
    lip_bottom = {px: max(py for qx, py in outer if qx == px) for px, _ in outer}
    spill = set()
    for px in range(9, 33):
        for py in range(rim_y + 1, lip_bottom[px] + 2):
            if (px, py) not in inner:
                spill.add((px, py))
    for run_x, width, length in ((9, 2, 4), (13, 3, 10), (19, 2, 1), (31, 2, 6)):
        start_y = lip_bottom[run_x] + 2
        spill |= rect(run_x, start_y, run_x + width, start_y + length)
        spill |= rect(run_x - 1 if width == 2 else run_x, start_y + length, run_x + width + (0 if width == 3 else 0),
                      start_y + length + 2) - {(run_x - 1, start_y + length + 1)}
    for px, py in spill:
        shaded = (px + 1, py) not in spill
        c.set(px, py, BLUE if shaded else LIGHT_BLUE)
    for px, py in spill:
        if (px - 1, py) not in spill and (px, py + 1) not in spill and (px + 1, py) in spill:
            c.set(px, py, LIGHT_CYAN)  # a glint on each drop
    return c


def ornament():
    """A thin braid of two painted strands, blue at the ends and white towards a red and
    yellow jewel in the middle, with two smaller jewels halfway out."""
    c = Canvas(406, 6)
    mid = c.width / 2
    ramp = [BLUE, LIGHT_BLUE, LIGHT_CYAN, WHITE]
    period = 14
    for px in range(c.width):
        d = abs(px + 0.5 - mid) / mid  # 0 in the middle, 1 at the ends
        # Between two colours of the ramp the columns alternate in a fixed pattern, so the
        # strands fade rather than step.
        level = (1 - d) * 3
        step = int(level)
        colour = ramp[min(3, step + (1 if level - step > (0.125, 0.625, 0.375, 0.875)[px % 4] else 0))]
        wave = math.sin(2 * math.pi * (px + 0.5 - mid) / period)
        for strand in (wave, -wave):
            c.set(px, int(round(2.5 + 2.2 * strand - 0.5)), colour)

    def jewel(centre, half, rim, face):
        for py in range(6):
            reach = half * (1 - abs(py + 0.5 - 3) / 3.0)
            for px in range(int(centre - half - 2), int(centre + half + 2)):
                off = abs(px + 0.5 - centre)
                if off <= reach + 0.5:
                    c.set(px, py, rim if off > reach - 1.5 else face)
                elif off <= reach + 2.0 and c.get(px, py) != BLACK:
                    c.set(px, py, BLACK)
    jewel(mid, 10, RED, YELLOW)
    jewel(mid - 100, 6, BLUE, LIGHT_CYAN)
    jewel(mid + 100, 6, BLUE, LIGHT_CYAN)
    return c


def palette_picture():
    """A painter's palette: a brown board, lit along its upper edge, with a notch, a thumb
    hole and six dabs of colour."""
    c = Canvas(32, 20)
    board = ellipse(15.5, 10, 15.0, 9.2) - ellipse(4.0, 16.5, 3.6, 2.6)
    c.paint(board, BROWN)
    c.paint(board - moved(board, 1, 1), YELLOW)
    c.paint(board - moved(board, -1, -1), RED)
    c.paint(ellipse(8.0, 12.0, 2.3, 1.6), BLACK)                    # thumb hole
    for colour, (dx, dy) in ((LIGHT_RED, (8, 5)), (YELLOW, (14, 3)), (LIGHT_GREEN, (20, 4)),
                             (LIGHT_BLUE, (25, 9)), (WHITE, (15, 14)), (LIGHT_MAGENTA, (21, 14))):
        dab = ellipse(dx + 0.5, dy + 0.5, 2.3, 1.7)
        c.paint(dab, colour)
        c.paint(moved(dab, 1, 1) - dab, RED)  # its shadow on the board
    return c


PICTURES = {
    "korvanel.png": headline,
    "hovrat.png": word_clip,
    "pntcan.png": paint_can,
    "1pt.png": ornament,
    "p11.png": palette_picture,
}


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, draw in PICTURES.items():
        write_png(os.path.join(out_dir, name), draw())


if __name__ == "__main__":
    main()
