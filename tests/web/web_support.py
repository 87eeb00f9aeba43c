#!/usr/bin/python3
"""What the web page's browser tests share: the headless run's shots and texts as the page
is held against them (PNG in and out, enough for the shots and a test picture), the page
served from 127.0.0.1, waiting for a condition, and the scripts that read the page."""
import base64
import functools
import http.server
import os
import re
import shutil
import struct
import sys
import threading
import time
import zlib


def fail(text):
    print("FAIL:", text)
    sys.exit(1)


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(f"{path} is not a PNG")
    pos, idat, width, height, kind, depth, palette = 8, b"", 0, 0, 0, 8, b""
    while pos < len(data):
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if tag == b"IHDR":
            width, height, depth, kind, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if interlace or not ((kind in (2, 6) and depth == 8) or
                                 (kind == 3 and depth in (1, 2, 4, 8))):
                fail(f"{path}: only 8-bit RGB or RGBA and palette PNGs are read here")
        elif tag == b"PLTE":
            palette = body
        elif tag == b"IDAT":
            idat += body
        pos += 12 + length
    # Bytes a pixel for the filters (at least one), and bytes a row.
    channels = {2: 3, 6: 4, 3: 1}[kind]
    stride = (width * channels * depth + 7) // 8
    raw = zlib.decompress(idat)
    rows, prior = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind_of_filter = raw[start]
        row = bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = prior[i]
            corner = prior[i - channels] if i >= channels else 0
            if kind_of_filter == 1:
                row[i] = (row[i] + left) & 255
            elif kind_of_filter == 2:
                row[i] = (row[i] + up) & 255
            elif kind_of_filter == 3:
                row[i] = (row[i] + (left + up) // 2) & 255
            elif kind_of_filter == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                row[i] = (row[i] + pred) & 255
        if kind == 3:
            per_byte = 8 // depth
            indices = [(row[x // per_byte] >> (8 - depth * (x % per_byte + 1))) & ((1 << depth) - 1)
                       for x in range(width)]
            rows.append(b"".join(palette[3 * n:3 * n + 3] for n in indices))
        else:
            rows.append(bytes(row))
        prior = row
    pixels = b"".join(rows)
    if channels == 4:
        pixels = b"".join(pixels[i:i + 3] for i in range(0, len(pixels), 4))
    return width, height, pixels


def write_png(path, width, height, rgb):
    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))
    raw = b"".join(b"\0" + rgb[y * width * 3:(y + 1) * width * 3] for y in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def encode_png(path, width, height, colour_type, depth, pixel, palette=None, transparency=None,
               interlaced=False):
    """Writes a PNG of any colour type and depth: pixel(x, y) gives the samples of a pixel as
    stored. The rows are filtered by each of the five filters in turn, so that a reader is
    held to all of them."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    bpp = max(1, channels * depth // 8)
    passes = ([(0, 0, 8, 8), (0, 4, 8, 8), (4, 0, 8, 4), (0, 2, 4, 4), (2, 0, 4, 2), (0, 1, 2, 2),
               (1, 0, 2, 1)] if interlaced else [(0, 0, 1, 1)])
    raw = bytearray()
    for y0, x0, dy, dx in passes:
        xs, ys = range(x0, width, dx), range(y0, height, dy)
        if not xs or not ys:
            continue
        prior = None
        for n, y in enumerate(ys):
            bits = []
            for x in xs:
                for sample in pixel(x, y):
                    bits.append((sample, depth))
            row = bytearray()
            if depth == 16:
                for sample, _ in bits:
                    row += struct.pack(">H", sample)
            elif depth == 8:
                row += bytes(sample for sample, _ in bits)
            else:
                acc = used = 0
                for sample, _ in bits:
                    acc, used = (acc << depth) | sample, used + depth
                    if used == 8:
                        row.append(acc)
                        acc = used = 0
                if used:
                    row.append(acc << (8 - used))
            prior = prior or bytearray(len(row))
            kind = n % 5
            out = bytearray([kind])
            for i, v in enumerate(row):
                left = row[i - bpp] if i >= bpp else 0
                up, corner = prior[i], prior[i - bpp] if i >= bpp else 0
                if kind == 4:
                    p = left + up - corner
                    pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                    predicted = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                else:
                    predicted = [0, left, up, (left + up) // 2][kind]
                out.append((v - predicted) & 0xFF)
            raw += out
            prior = row

    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))
    data = chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, int(interlaced)))
    if palette is not None:
        data += chunk(b"PLTE", bytes(palette))
    if transparency is not None:
        data += chunk(b"tRNS", bytes(transparency))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + data + chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b""))


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(directory):
    """Serves the folder on 127.0.0.1 while the test runs: the server and its address."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                             functools.partial(QuietHandler, directory=directory))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}"


def chromium(profile):
    """Debian's headless Chromium through its chromedriver, 1024x768, with its own profile."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--window-size=1024,768", "--user-data-dir=" + profile]:
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium will not start as root without it
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    return webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"),
                            options=options)


def until(what, condition, seconds=60):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.02)
    fail(f"{what}: not within {seconds} s")


def spoken(line):
    return " ".join(line.split())


def text_lines(path):
    """The lines of a headless run's text file that hold anything, as the page's region holds
    them (whitespace collapsed, as read out)."""
    return [spoken(line) for line in screen_rows(path) if line.strip()]


def screen_rows(path):
    """A text file's rows as written, by their place on the screen."""
    with open(path, encoding="utf-8") as f:
        return f.read().splitlines()


def luminance(colour):
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (int(v) for v in re.findall(r"[\d.]+", colour)[:3])
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def contrast(first, second):
    a, b = luminance(first), luminance(second)
    return (max(a, b) + 0.05) / (min(a, b) + 0.05)


# The canvas's 640x350 pixels, RGBA in base64.
CANVAS_SCRIPT = """
    const d = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 350).data;
    let s = '';
    for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    return btoa(s);"""


def rgb_of(canvas_base64):
    rgba = base64.b64decode(canvas_base64)
    return b"".join(rgba[i:i + 3] for i in range(0, len(rgba), 4))


# What of the page (the unseen text aside) reaches past the viewport's sides.
OVERFLOW_SCRIPT = """
    const width = document.documentElement.clientWidth;
    const out = [];
    if (document.documentElement.scrollWidth > width) out.push('the page scrolls sideways');
    for (const e of document.body.querySelectorAll('*')) {
      if (e.closest('.unseen') || e.closest('[hidden]')) continue;
      const r = e.getBoundingClientRect();
      if (r.width > 0 && (r.left < -0.5 || r.right > width + 0.5))
        out.push((e.id || e.tagName) + ' ' + Math.round(r.left) + '..' + Math.round(r.right));
    }
    return out;"""

# The focused element's outline and the page's background behind it.
RING_SCRIPT = """
    const s = getComputedStyle(document.activeElement);
    return [s.outlineStyle, s.outlineWidth, s.outlineColor, getComputedStyle(document.body).backgroundColor];"""


def ring_problem(style):
    """Why a focus ring (RING_SCRIPT's answer) does not stand out: solid, 2 px at least, 3:1
    against the page; or None."""
    ratio = contrast(style[2], style[3])
    if style[0] == "none" or float(style[1].removesuffix("px")) < 2 or ratio < 3:
        return f"the focus ring is {style[:3]} on {style[3]}, contrast {ratio:.1f}:1"
    return None
