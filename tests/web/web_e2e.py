#!/usr/bin/python3
"""The web page in headless Chromium, served on 127.0.0.1: the canvas at every wait and at
the end of a full run and of an ESC run is held pixel for pixel against the headless run's
shots of the same keys; Ctrl+Pause answers nothing; a tap is a key, and on a touch screen
the first screen has an ESC of its own; a burst of keys answers
one wait each; a missing picture gives the run-time error report, and a BSAVE file of the
visitor's own stands in for it; a dropped PNG that fits
becomes the same image file `bax frompng` makes and runs in the headline's place, one that
does not fit is refused in bax's words; the single file opens from the disk.

usage: web_e2e.py SITE_DIR SINGLE_HTML KORVANEL BAX ASSETS_DIR
Needs Debian's python3-selenium, chromium and chromium-driver."""
import base64
import functools
import http.server
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.pointer_input import PointerInput
from selenium.webdriver.common.actions.interaction import POINTER_TOUCH
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

site, single, korvanel, bax, assets = (os.path.abspath(a) for a in sys.argv[1:6])
work = tempfile.mkdtemp(prefix="korvanel-web-")
WIDTH, HEIGHT = 640, 350


def fail(text):
    print("FAIL:", text)
    sys.exit(1)


# --- PNG in and out, enough for the shots (palette or 8-bit RGB) and a test picture ---------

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


# --- the native runs the page is held against ---------------------------------------------

def headless(name, keys, directory=assets, codes=(0,)):
    shots = os.path.join(work, name)
    run = subprocess.run([korvanel, "--headless", "--dir", directory, "--keys", keys, "--shots", shots],
                         capture_output=True, text=True)
    if run.returncode not in codes:
        fail(f"the headless run {name} gave exit code {run.returncode}: {run.stderr}")
    return shots, run.stdout


FULL_KEYS = "shift a ctrl+c f1 up enter space esc alt+x tab del z m"
full_shots, _ = headless("full", FULL_KEYS)
esc_shots, _ = headless("esc", "esc")


# --- the server and the browser ------------------------------------------------------------

root = os.path.join(work, "root")
os.makedirs(root)
shutil.copytree(site, os.path.join(root, "site"))
missing = os.path.join(root, "missing")
shutil.copytree(site, missing)
os.remove(os.path.join(missing, "PNTCAN.BAX"))


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                         functools.partial(QuietHandler, directory=root))
threading.Thread(target=server.serve_forever, daemon=True).start()
base = f"http://127.0.0.1:{server.server_address[1]}"

options = webdriver.ChromeOptions()
for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--window-size=1024,768", "--user-data-dir=" + os.path.join(work, "profile")]:
    options.add_argument(flag)
if hasattr(os, "geteuid") and os.geteuid() == 0:
    options.add_argument("--no-sandbox")  # Chromium will not start as root without it
options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"),
                          options=options)


def until(what, condition, seconds=60):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.02)
    fail(f"{what}: not within {seconds} s")


def dataset(name):
    return driver.execute_script(f"return document.body.dataset.{name} === undefined ? null : document.body.dataset.{name}")


def wait_for(n):
    until(f"wait {n}", lambda: dataset("waits") == str(n))


def ended(code):
    until(f"the end with exit code {code}", lambda: dataset("exit") is not None)
    if dataset("exit") != str(code):
        fail(f"the program ended with exit code {dataset('exit')}, not {code}")


def canvas():
    text = driver.execute_script("""
        const d = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 350).data;
        let s = '';
        for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
        return btoa(s);""")
    rgba = base64.b64decode(text)
    return b"".join(rgba[i:i + 3] for i in range(0, len(rgba), 4))


def same_as(shot, what):
    width, height, want = read_png(shot)
    got = canvas()
    if (width, height) != (WIDTH, HEIGHT):
        fail(f"{shot} is {width}x{height}")
    if got != want:
        differ = sum(1 for i in range(0, len(got), 3) if got[i:i + 3] != want[i:i + 3])
        kept = os.path.join(tempfile.gettempdir(), "korvanel-web-" + what.replace(" ", "-") + ".png")
        write_png(kept, WIDTH, HEIGHT, got)
        fail(f"{what}: the canvas differs from {shot} in {differ} pixels (the canvas: {kept})")


def screen():
    return driver.find_element(By.ID, "screen")


def load(url):
    driver.get(url)
    until("the PC's module", lambda: driver.execute_script("return typeof Module._korvanel_key === 'function'"))
    driver.execute_script("document.getElementById('screen').focus()")


def keys(*sequence):
    chain = ActionChains(driver)
    for item in sequence:
        if isinstance(item, tuple):  # a modifier held around a key
            chain.key_down(item[0]).send_keys(item[1]).key_up(item[0])
        elif item in (Keys.SHIFT, Keys.CONTROL, Keys.ALT):
            chain.key_down(item).key_up(item)
        else:
            chain.send_keys(item)
    chain.perform()


try:
    # A full run, one key a wait: a modifier alone on the notice, then characters, Ctrl and
    # Alt combinations, function and grey keys; a tap on the screen for one of them.
    load(base + "/site/")
    wait_for(1)
    if driver.find_element(By.ID, "esc").is_displayed():
        fail("the on-screen ESC shows without a touch screen")
    presses = [Keys.SHIFT, "a", (Keys.CONTROL, "c"), Keys.F1, Keys.UP, Keys.RETURN, Keys.SPACE,
               Keys.ESCAPE, (Keys.ALT, "x"), Keys.TAB, Keys.DELETE, "z", "tap"]
    for i, press in enumerate(presses):
        n = i + 1
        wait_for(n)
        same_as(os.path.join(full_shots, f"{n:02d}.png"), f"wait {n}")
        if n == 4:
            # Ctrl+Break by its stand-in is swallowed: the same wait goes on.
            keys((Keys.CONTROL, Keys.PAUSE))
            time.sleep(1)
            if dataset("waits") != "4":
                fail("Ctrl+Pause answered a wait")
        if press == "tap":
            touch = PointerInput(POINTER_TOUCH, "finger")
            tap = ActionBuilder(driver, mouse=touch)
            tap.pointer_action.move_to(screen()).pointer_down().pointer_up()
            tap.perform()
        else:
            keys(press)
    ended(0)
    same_as(os.path.join(full_shots, "end.png"), "the end")
    if driver.find_element(By.ID, "ended").is_displayed() is False:
        fail("the page does not say that the program ended")

    # Start again: the same first screen; ESC there ends it as natively.
    driver.find_element(By.ID, "again").click()
    until("the new run", lambda: dataset("exit") is None)
    wait_for(1)
    same_as(os.path.join(full_shots, "01.png"), "the first screen again")
    driver.execute_script("document.getElementById('screen').focus()")
    keys(Keys.ESCAPE)
    ended(0)
    same_as(os.path.join(esc_shots, "end.png"), "the end after ESC")

    # A burst: eleven keys at once on the title page answer waits 2 to 12, one each.
    load(base + "/site/")
    wait_for(1)
    keys("a")
    wait_for(2)
    keys("bcdefghijkl")
    wait_for(13)
    same_as(os.path.join(full_shots, "13.png"), "the last wait after a burst")
    keys("m")
    ended(0)

    # A missing picture: the run-time error report, on the screen and in the page's words.
    _, report = headless("missing", "a", os.path.join(root, "missing"), codes=(255,))
    load(base + "/missing/")
    wait_for(1)
    keys("a")
    ended(255)
    said = driver.find_element(By.ID, "ended-console").text
    # The same words and address as the native build's report.
    first = report.strip().splitlines()[0].strip()
    if first not in said:
        fail(f"the page says {said!r}, not the report {first!r}")
    _, _, notice = read_png(os.path.join(full_shots, "01.png"))
    if canvas() == notice:
        fail("the report is not on the screen")
    if "PNTCAN.BAX" not in driver.find_element(By.ID, "ended-picture").text:
        fail("the page does not name the picture that could not be loaded")
    chosen = driver.find_element(By.ID, "place")
    if "PaintCanBlock" not in chosen.find_elements(By.TAG_NAME, "option")[int(chosen.get_attribute("value"))].text:
        fail("the chooser is not ready for the missing picture's place")
    # The visitor's own BSAVE file in its place: the run starts again and goes on as usual.
    driver.find_element(By.ID, "picture").send_keys(os.path.join(assets, "PNTCAN.BAX"))
    until("the new run", lambda: dataset("exit") is None)
    wait_for(1)
    same_as(os.path.join(full_shots, "01.png"), "the first screen with the missing picture given")
    keys("a")
    wait_for(2)
    keys("b")
    wait_for(3)
    same_as(os.path.join(full_shots, "03.png"), "page 2 with the missing picture given")

    # The visitor's own picture. A PNG that fits goes in the headline's place: the image file
    # is byte for byte what bax frompng makes, the page shows its DIM line, and the run starts
    # again with it, as the headless run does on the same file.
    picture = os.path.join(work, "mine.png")
    colours = [(0, 0, 0), (0xAA, 0, 0), (0, 0xAA, 0), (0xFF, 0xFF, 0x55), (0x55, 0x55, 0xFF)]
    w, h = 120, 30
    write_png(picture, w, h, b"".join(bytes(colours[(x // 10 + y // 6) % len(colours)])
                                       for y in range(h) for x in range(w)))
    made = os.path.join(work, "mine.BAX")
    subprocess.run([bax, "frompng", "mine.png", "mine.BAX", "--fits", "HeadlineBlock"], cwd=work,
                   check=True)
    info = subprocess.run([bax, "info", "mine.BAX"], cwd=work, capture_output=True, text=True,
                          check=True).stdout
    # The DIM statement itself; info goes on to say whose number it is.
    dim_line = [line.strip() for line in info.splitlines()
                if line.strip().startswith("DIM ")][0].split(" (")[0]
    load(base + "/site/")
    wait_for(1)
    driver.find_element(By.ID, "picture").send_keys(picture)
    until("the page's answer", lambda: driver.find_element(By.ID, "dim").text or
          driver.find_element(By.ID, "picture-error").text)
    error = driver.find_element(By.ID, "picture-error").text
    if error:
        fail(f"the fitting picture was refused: {error}")
    shown = driver.find_element(By.ID, "dim").text
    if shown != dim_line:
        fail(f"the page shows {shown!r}, not bax's {dim_line!r}")
    got = base64.b64decode(driver.execute_async_script("""
        const done = arguments[0];
        fetch(document.getElementById('download').href).then(r => r.arrayBuffer()).then(b => {
          const d = new Uint8Array(b); let s = '';
          for (const x of d) s += String.fromCharCode(x);
          done(btoa(s)); });"""))
    with open(made, "rb") as f:
        if got != f.read():
            fail("the page's image file differs from bax frompng's")
    own = os.path.join(work, "own")
    shutil.copytree(assets, own)
    for name in os.listdir(own):
        if name.upper() == "KORVANEL.BAX":
            os.remove(os.path.join(own, name))
    shutil.copy(made, os.path.join(own, "KORVANEL.BAX"))
    own_shots, _ = headless("own", "a b c", own, codes=(3,))
    wait_for(1)
    same_as(os.path.join(own_shots, "01.png"), "the first screen with the own picture")
    keys("a")
    wait_for(2)
    keys("b")
    wait_for(3)
    same_as(os.path.join(own_shots, "03.png"), "page 2 with the own picture")

    # One that does not fit is refused in bax's words, and the run goes on as it was.
    big = os.path.join(work, "big.png")
    write_png(big, 300, 50, bytes(300 * 50 * 3))
    refusal = subprocess.run([bax, "frompng", "big.png", "big.BAX", "--fits", "HeadlineBlock"],
                             cwd=work, capture_output=True, text=True)
    if refusal.returncode == 0:
        fail("bax took the picture that should not fit")
    words = refusal.stderr.strip().removeprefix("bax: ")
    # This one is dropped on the page.
    with open(big, "rb") as f:
        dropped = base64.b64encode(f.read()).decode("ascii")
    driver.execute_script("""
        const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
        const carried = new DataTransfer();
        carried.items.add(new File([bytes], 'big.png', {type: 'image/png'}));
        document.getElementById('frame').dispatchEvent(
            new DragEvent('drop', {dataTransfer: carried, bubbles: true, cancelable: true}));""",
                          dropped)
    until("the refusal", lambda: driver.find_element(By.ID, "picture-error").text == words, 30)
    if dataset("waits") != "3" or driver.find_element(By.ID, "dim").text != dim_line:
        fail("the refused picture changed the run")
    same_as(os.path.join(own_shots, "03.png"), "page 2 after the refusal")

    # The single file opens from the disk, pictures and all.
    load("file://" + os.path.abspath(single))
    wait_for(1)
    same_as(os.path.join(full_shots, "01.png"), "the single file's first screen")
    keys("a")
    wait_for(2)
    same_as(os.path.join(full_shots, "02.png"), "the single file's title page")

    # On a touch screen the first screen offers an on-screen ESC, which ends the run there.
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 1})
    load(base + "/site/")
    wait_for(1)
    driver.find_element(By.ID, "esc").click()
    ended(0)
    same_as(os.path.join(esc_shots, "end.png"), "the end after the on-screen ESC")

    errors = [entry for entry in driver.get_log("browser") if entry["level"] == "SEVERE"
              and "/missing/PNTCAN.BAX" not in entry["message"]]
    if errors:
        fail(f"the browser reported errors: {errors}")
finally:
    driver.quit()
    server.shutdown()
    shutil.rmtree(work, ignore_errors=True)
print("ok: the page matches the headless run at every wait, takes bursts, taps, own pictures, "
      "and reports a missing one")
