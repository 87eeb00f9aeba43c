#!/usr/bin/python3
"""The web page in headless Chromium, served on 127.0.0.1: the canvas at every wait and at
the end of a full run and of an ESC run is held pixel for pixel against the headless run's
shots of the same keys, and the screen's text that the accessibility tree holds (a polite
live region, which gets only the lines that changed) against the text the headless run
writes beside them; Ctrl+Pause answers nothing; Tab and Shift+Tab move the focus off the
screen and back and reach no wait, and a key typed elsewhere shows where typing goes; the
focus rings stand out; the restart button starts the run again midway, by keyboard; a tap
is a key but a swipe or a long press is not, and on a touch screen the first screen has an
ESC of its own; a burst of keys answers one wait each and every wait is told; at phone
sizes nothing is wider than the page, and on its side the screen takes the height; a
missing picture gives the run-time error report, one in other letter cases is found as DOS
folds names, a folder by its name is refused as the native run refuses it, and a BSAVE file
of the visitor's own stands in for it, whatever its name; a dropped PNG that fits becomes the same image file
`bax frompng` makes and runs in the headline's place, the same file picked again is taken
again, one that does not fit is refused in bax's words and leaves the last that fitted in
use; the single file opens from the disk.

usage: web_e2e.py SITE_DIR SINGLE_HTML KORVANEL BAX ASSETS_DIR
Needs Debian's python3-selenium, chromium and chromium-driver."""
import base64
import os
import shutil
import subprocess
import sys
import tempfile

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.pointer_input import PointerInput
from selenium.webdriver.common.actions.interaction import POINTER_TOUCH
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from web_support import (CANVAS_SCRIPT, OVERFLOW_SCRIPT, RING_SCRIPT, chromium, encode_png, fail, read_png,
                         rgb_of, ring_problem, screen_rows, serve, spoken, text_lines, until,
                         write_png)

site, single, korvanel, bax, assets = (os.path.abspath(a) for a in sys.argv[1:6])
work = tempfile.mkdtemp(prefix="korvanel-web-")
WIDTH, HEIGHT = 640, 350


# --- the native runs the page is held against ---------------------------------------------

def headless(name, keys, directory=assets, codes=(0,)):
    shots = os.path.join(work, name)
    run = subprocess.run([korvanel, "--headless", "--dir", directory, "--keys", keys, "--shots", shots],
                         capture_output=True, text=True)
    if run.returncode not in codes:
        fail(f"the headless run {name} gave exit code {run.returncode}: {run.stderr}")
    return shots, run.stdout


FULL_KEYS = "shift a ctrl+c f1 up enter space esc alt+x bksp del z m"
full_shots, _ = headless("full", FULL_KEYS)
esc_shots, _ = headless("esc", "esc")


# --- the server and the browser ------------------------------------------------------------

root = os.path.join(work, "root")
os.makedirs(root)
shutil.copytree(site, os.path.join(root, "site"))
missing = os.path.join(root, "missing")
shutil.copytree(site, missing)
os.remove(os.path.join(missing, "PNTCAN.BAX"))


server, base = serve(root)

driver = chromium(os.path.join(work, "profile"))


def dataset(name):
    return driver.execute_script(f"return document.body.dataset.{name} === undefined ? null : document.body.dataset.{name}")


def wait_for(n):
    until(f"wait {n}", lambda: dataset("waits") == str(n))


def ended(code):
    until(f"the end with exit code {code}", lambda: dataset("exit") is not None)
    if dataset("exit") != str(code):
        fail(f"the program ended with exit code {dataset('exit')}, not {code}")


def canvas():
    return rgb_of(driver.execute_script(CANVAS_SCRIPT))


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




# --- the screen's text, as the accessibility tree holds it ----------------------------------

REGION = "Text on the PC's screen"


def region_node():
    nodes = driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
    found = [n for n in nodes if n.get("role", {}).get("value") == "region" and
             n.get("name", {}).get("value") == REGION]
    if len(found) != 1:
        fail(f"the accessibility tree holds {len(found)} regions named {REGION!r}")
    return found[0], {n["nodeId"]: n for n in nodes}


def region_lines():
    """The region's text, one entry a paragraph: its static text, whitespace collapsed."""
    region, by_id = region_node()

    def texts(node_id):
        node = by_id[node_id]
        if node.get("role", {}).get("value") == "StaticText":
            return [node.get("name", {}).get("value", "")]
        return [t for child in node.get("childIds", []) for t in texts(child)]
    return [spoken("".join(texts(child))) for child in region.get("childIds", [])]


def region_is_polite():
    region, _ = region_node()
    properties = {p["name"]: p["value"]["value"] for p in region.get("properties", [])}
    want = {"live": "polite", "atomic": False, "relevant": "additions text"}
    if any(properties.get(k) != v for k, v in want.items()):
        fail(f"the region's live properties are {properties}, not {want}")


def text_as(path, what):
    want, got = text_lines(path), region_lines()
    if got != want:
        fail(f"{what}: the region holds {got}, not the headless run's {path}: {want}")


def mark_lines():
    driver.execute_script("for (const p of document.getElementById('screen-text').children) p.seen = true")


def new_lines():
    return driver.execute_script(
        "return Array.from(document.getElementById('screen-text').children).filter(p => !p.seen).length")


def asleep():
    return driver.execute_script("return Module.page.asleep()")


def settled(n):
    """Waits until the program sleeps at a wait with every key given, and holds it to wait n."""
    until(f"the program asleep at wait {n}", lambda: asleep() and dataset("waits") is not None)
    if dataset("waits") != str(n):
        fail(f"the program sleeps at wait {dataset('waits')}, not {n}")


def active_id():
    return driver.execute_script("return document.activeElement ? document.activeElement.id : ''")


def ring_stands_out(what):
    problem = ring_problem(driver.execute_script(RING_SCRIPT))
    if problem:
        fail(f"{what}: {problem}")


def touch(*gestures):
    """Touches on the screen's middle: 'tap', 'swipe' (across 120 px) or 'hold' (0.8 s)."""
    for gesture in gestures:
        finger = ActionBuilder(driver, mouse=PointerInput(POINTER_TOUCH, "finger"))
        finger.pointer_action.move_to(screen()).pointer_down()
        if gesture == "swipe":
            for step in range(1, 7):
                finger.pointer_action.move_to(screen(), 20 * step, 0)
        elif gesture == "hold":
            finger.pointer_action.pause(0.8)
        finger.pointer_action.pointer_up()
        finger.perform()


def no_overflow(what):
    """Nothing of the page (the unseen text aside) reaches past the viewport's sides."""
    wide = driver.execute_script(OVERFLOW_SCRIPT)
    if wide:
        fail(f"{what}: wider than the viewport: {wide}")


def download():
    """The bytes the page offers for download."""
    return base64.b64decode(driver.execute_async_script("""
        const done = arguments[0];
        fetch(document.getElementById('download').href).then(r => r.arrayBuffer()).then(b => {
          const d = new Uint8Array(b); let s = '';
          for (const x of d) s += String.fromCharCode(x);
          done(btoa(s)); });"""))


def pick(path):
    driver.find_element(By.ID, "picture").send_keys(path)


def choose_place(file):
    driver.execute_script("""
        const place = document.getElementById('place');
        place.selectedIndex = Array.from(place.options).findIndex((o) => o.dataset.file === arguments[0]);""", file)


try:
    # A full run, one key a wait: a modifier alone on the notice, then characters, Ctrl and
    # Alt combinations, function and grey keys; a tap on the screen for one of them. At every
    # wait the canvas is the headless run's shot and the accessibility tree holds its text,
    # and of the region's lines only those that changed are new.
    load(base + "/site/")
    wait_for(1)
    region_is_polite()
    if driver.find_element(By.ID, "esc").is_displayed():
        fail("the on-screen ESC shows without a touch screen")
    presses = [Keys.SHIFT, "a", (Keys.CONTROL, "c"), Keys.F1, Keys.UP, Keys.RETURN, Keys.SPACE,
               Keys.ESCAPE, (Keys.ALT, "x"), Keys.BACKSPACE, Keys.DELETE, "z", "tap"]
    for i, press in enumerate(presses):
        n = i + 1
        wait_for(n)
        same_as(os.path.join(full_shots, f"{n:02d}.png"), f"wait {n}")
        text_as(os.path.join(full_shots, f"{n:02d}.txt"), f"wait {n}")
        if n > 1:
            old = screen_rows(os.path.join(full_shots, f"{n - 1:02d}.txt"))
            now = screen_rows(os.path.join(full_shots, f"{n:02d}.txt"))
            changed = sum(1 for row, line in enumerate(now)
                          if line.strip() and (row >= len(old) or old[row] != line))
            if new_lines() != changed:
                fail(f"wait {n}: {new_lines()} new lines in the region, not the {changed} rows "
                     "that changed")
        mark_lines()
        if n == 4:
            # Ctrl+Break by its stand-in is swallowed: the same wait goes on.
            keys((Keys.CONTROL, Keys.PAUSE))
            settled(4)
        if press == "tap":
            touch("tap")
        else:
            keys(press)
    ended(0)
    same_as(os.path.join(full_shots, "end.png"), "the end")
    text_as(os.path.join(full_shots, "end.txt"), "the end")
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
    text_as(os.path.join(esc_shots, "end.txt"), "the end after ESC")

    # Keyboard alone. Tab leaves the screen and Shift+Tab comes back, and neither answers a
    # wait; the ring shows where the focus is; a key typed elsewhere reaches nothing and says
    # where typing goes; the restart button, reached by Shift+Tab, starts the run again midway.
    load(base + "/site/")
    for n in (1, 2, 3):
        wait_for(n)
        keys("abc"[n - 1])
    wait_for(4)
    ring_stands_out("the screen")
    keys(Keys.TAB)
    until("the focus off the screen", lambda: active_id() != "screen")
    ring_stands_out(f"{active_id() or 'the next control'} after Tab")
    keys("q")
    until("the hint", lambda: driver.find_element(By.ID, "hint").text == "Click the screen to type.")
    keys((Keys.SHIFT, Keys.TAB))
    until("the focus back on the screen", lambda: active_id() == "screen")
    if driver.find_element(By.ID, "hint").text:
        fail("the hint stays once the screen has the focus")
    settled(4)
    for _ in range(6):
        if active_id() == "restart":
            break
        keys((Keys.SHIFT, Keys.TAB))
    if active_id() != "restart":
        fail(f"Shift+Tab from the screen does not reach the restart button (at {active_id()!r})")
    ring_stands_out("the restart button")
    keys(Keys.RETURN)
    until("the restarted run", lambda: dataset("waits") == "1")
    same_as(os.path.join(full_shots, "01.png"), "the first screen after the restart")
    text_as(os.path.join(full_shots, "01.txt"), "the first screen after the restart")
    if dataset("exit") is not None or active_id() != "screen":
        fail("the restart ended the run, or left the focus off the screen")
    keys(Keys.SHIFT)
    wait_for(2)

    # A burst: eleven keys at once on the title page answer waits 2 to 12, one each, and every
    # wait is told.
    load(base + "/site/")
    wait_for(1)
    keys("a")
    wait_for(2)
    driver.execute_script("""
        window.toldRecords = [];
        window.toldWaits = new MutationObserver((records) => toldRecords.push(...records));
        toldWaits.observe(document.body, {attributes: true, attributeFilter: ['data-waits'],
                                          attributeOldValue: true});""")
    keys("bcdefghijkl")
    settled(13)
    told = driver.execute_script("""
        const values = toldRecords.concat(toldWaits.takeRecords()).map((r) => r.oldValue);
        values.push(document.body.dataset.waits);
        return values.filter((v, i) => v !== null && v !== values[i - 1]);""")
    if told != [str(n) for n in range(2, 14)]:
        fail(f"the waits told during a burst: {told}")
    same_as(os.path.join(full_shots, "13.png"), "the last wait after a burst")
    text_as(os.path.join(full_shots, "13.txt"), "the last wait after a burst")
    keys("m")
    ended(0)

    # Taps: a swipe and a long press are no key, a tap is one.
    load(base + "/site/")
    wait_for(1)
    keys("a")
    wait_for(2)
    touch("swipe", "hold")
    settled(2)
    touch("hold", "tap", "swipe")
    settled(3)

    # Phone sizes: nothing wider than the page; on its side the screen takes the height,
    # beside the page's line and controls, none of them over it.
    for width, height in [(320, 568), (390, 844), (844, 390)]:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 2, "mobile": True})
        load(base + "/site/")
        wait_for(1)
        what = f"at {width}x{height}"
        no_overflow(what)
        box = driver.execute_script("""
            const box = (id) => { const r = document.getElementById(id).getBoundingClientRect();
                                  return [r.left, r.top, r.right, r.bottom]; };
            return {screen: box('screen'), header: document.querySelector('header').getBoundingClientRect().toJSON(),
                    footer: document.querySelector('footer').getBoundingClientRect().toJSON(),
                    height: document.documentElement.clientHeight};""")
        left, top, right, bottom = box["screen"]
        if top < 0 or bottom > box["height"] + 0.5:
            fail(f"{what}: the screen is cut off ({top:.0f}..{bottom:.0f} of {box['height']})")
        for part in ("header", "footer"):
            r = box[part]
            if r["left"] < right and r["right"] > left and r["top"] < bottom and r["bottom"] > top:
                fail(f"{what}: the {part} covers the screen")
        if width > height and bottom - top < box["height"] - 12:
            fail(f"{what}: the screen is {bottom - top:.0f} px high, not the page's height")
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    # A missing picture: the run-time error report, on the screen and in the page's words.
    missing_shots, report = headless("missing", "a", os.path.join(root, "missing"), codes=(255,))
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
    if "PNTCAN.BAX could not be loaded (not found)" not in driver.find_element(By.ID, "ended-picture").text:
        fail("the page does not name the picture that could not be loaded, or why")
    chosen = driver.find_element(By.ID, "place")
    if "PaintCanBlock" not in chosen.find_elements(By.TAG_NAME, "option")[int(chosen.get_attribute("value"))].text:
        fail("the chooser is not ready for the missing picture's place")
    # The PC's files in the page's store: a name in other letter cases is found in the
    # folder's listing, as DOS folds it; a folder by the name, spelt in capitals, is taken
    # before it and refused as a file, as in the native run.
    driver.execute_script("return fetch('../site/PNTCAN.BAX').then((r) => r.arrayBuffer())"
                          ".then((b) => { Module.files.put('/pc/pntcan.bax', new Uint8Array(b));"
                          " Module._korvanel_restart(); })")
    until("the run with pntcan.bax", lambda: dataset("exit") is None)
    wait_for(1)
    keys("a")
    wait_for(2)
    keys("b")
    wait_for(3)
    same_as(os.path.join(full_shots, "03.png"), "page 2 with pntcan.bax")
    folder = os.path.join(work, "folder")
    shutil.copytree(assets, folder)
    os.rename(os.path.join(folder, "PNTCAN.BAX"), os.path.join(folder, "pntcan.bax"))
    os.mkdir(os.path.join(folder, "PNTCAN.BAX"))
    _, report = headless("folder", "a", folder, codes=(255,))
    driver.execute_script("Module.files.folder('/pc/PNTCAN.BAX'); Module._korvanel_restart()")
    wait_for(1)
    keys("a")
    ended(255)
    first = report.strip().splitlines()[0].strip()
    if first not in driver.find_element(By.ID, "ended-console").text:
        fail(f"a folder for the picture: the page does not say the report {first!r}")
    if "(not a regular file)" not in driver.find_element(By.ID, "ended-picture").text:
        fail("a folder for the picture: the page does not say why it could not be loaded")
    # The visitor's own BSAVE file in its place, whatever its name: the run starts again and
    # goes on as usual.
    own_bsave = os.path.join(work, "paint can.SPR")
    shutil.copy(os.path.join(assets, "PNTCAN.BAX"), own_bsave)
    pick(own_bsave)
    until("the new run", lambda: dataset("exit") is None)
    wait_for(1)
    same_as(os.path.join(full_shots, "01.png"), "the first screen with the missing picture given")
    keys("a")
    wait_for(2)
    keys("b")
    wait_for(3)
    same_as(os.path.join(full_shots, "03.png"), "page 2 with the missing picture given")
    text_as(os.path.join(full_shots, "03.txt"), "page 2 with the missing picture given")
    # A file that is neither a PNG nor a BSAVE file is the image reader's to refuse.
    notes = os.path.join(work, "notes.DAT")
    with open(notes, "w") as f:
        f.write("hello\n")
    refused = subprocess.run([bax, "info", notes], capture_output=True, text=True)
    pick(notes)
    until("the refusal of notes.DAT", lambda: driver.find_element(By.ID, "picture-error").text)
    error = driver.find_element(By.ID, "picture-error").text
    if error.split(": ", 1)[1] not in refused.stderr:
        fail(f"the page refuses notes.DAT with {error!r}, bax with {refused.stderr!r}")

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
    pick(picture)
    until("the page's answer", lambda: driver.find_element(By.ID, "dim").text or
          driver.find_element(By.ID, "picture-error").text)
    error = driver.find_element(By.ID, "picture-error").text
    if error:
        fail(f"the fitting picture was refused: {error}")
    shown = driver.find_element(By.ID, "dim").text
    if shown != dim_line:
        fail(f"the page shows {shown!r}, not bax's {dim_line!r}")
    if "mine.png in place of KORVANEL.BAX" not in driver.find_element(By.ID, "in-use").text:
        fail(f"the page says {driver.find_element(By.ID, 'in-use').text!r} of the picture in use")
    with open(made, "rb") as f:
        if download() != f.read():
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
    text_as(os.path.join(own_shots, "03.txt"), "page 2 with the own picture")
    # The same file picked again is taken again: the run starts once more.
    pick(picture)
    until("the run started again by the same file", lambda: dataset("waits") == "1")
    keys("a")
    wait_for(2)
    keys("b")
    wait_for(3)

    # One that does not fit is refused in bax's words, and the run goes on as it was, with
    # the last picture that fitted still in use and said to be.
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
    settled(3)
    if driver.find_element(By.ID, "dim").text != dim_line:
        fail("the refused picture changed the run")
    in_use = driver.find_element(By.ID, "in-use").text
    if "last picture that fitted" not in in_use or "mine.png" not in in_use:
        fail(f"after the refusal the page says {in_use!r} of the picture in use")
    same_as(os.path.join(own_shots, "03.png"), "page 2 after the refusal")

    # PNGs of every kind become byte for byte the files bax frompng makes of them: 16-bit
    # samples rounded as bax rounds them, grey at every depth, palettes, transparency chunks,
    # alpha, interlacing.
    def wave(x, y, top):
        return (x * 37 + y * 101) * 131 % (top + 1)
    kinds = [
        ("16-bit RGB", dict(colour_type=2, depth=16, pixel=lambda x, y: (
            wave(x, y, 65535), wave(y, x, 65535), x * 1024 + 0x7F))),
        ("16-bit grey, a transparent grey, interlaced", dict(
            colour_type=0, depth=16, pixel=lambda x, y: (wave(x, y, 65535) if x % 7 else 0x1234,),
            transparency=[0x12, 0x34], interlaced=True)),
        ("16-bit grey and alpha", dict(colour_type=4, depth=16, pixel=lambda x, y: (
            wave(x, y, 65535), x * 4000 % 65536))),
        ("16-bit RGBA, interlaced", dict(colour_type=6, depth=16, pixel=lambda x, y: (
            wave(x, y, 65535), 0x80FF, wave(y, x, 65535), 65535 if y % 3 else 0), interlaced=True)),
        ("2-bit palette, two entries see-through", dict(
            colour_type=3, depth=2, pixel=lambda x, y: ((x + y) % 4,),
            palette=[0, 0, 0, 0xAA, 0, 0, 0x55, 0xFF, 0x55, 0xFF, 0xFF, 0xFF], transparency=[0, 128])),
        ("1-bit grey", dict(colour_type=0, depth=1, pixel=lambda x, y: ((x ^ y) & 1,))),
        ("4-bit grey", dict(colour_type=0, depth=4, pixel=lambda x, y: (wave(x, y, 15),))),
        ("8-bit RGB, a transparent colour, interlaced", dict(
            colour_type=2, depth=8, pixel=lambda x, y: (0xAA, 0, 0) if x < 9 else (x * 3, y * 9, 77),
            transparency=[0, 0xAA, 0, 0, 0, 0], interlaced=True)),
    ]
    for number, (what, kind) in enumerate(kinds):
        name = f"kind{number}.png"
        path = os.path.join(work, name)
        encode_png(path, 61, 17, **kind)
        subprocess.run([bax, "frompng", name, f"kind{number}.BAX", "--fits", "HeadlineBlock"],
                       cwd=work, check=True)
        pick(path)
        until(f"the page's answer to the {what} PNG", lambda: name in driver.find_element(
            By.ID, "in-use").text or driver.find_element(By.ID, "picture-error").text)
        error = driver.find_element(By.ID, "picture-error").text
        if error:
            fail(f"the {what} PNG was refused: {error}")
        with open(os.path.join(work, f"kind{number}.BAX"), "rb") as f:
            if download() != f.read():
                fail(f"the page's image file of the {what} PNG differs from bax frompng's")

    # The single file opens from the disk, pictures and all.
    load("file://" + os.path.abspath(single))
    wait_for(1)
    same_as(os.path.join(full_shots, "01.png"), "the single file's first screen")
    text_as(os.path.join(full_shots, "01.txt"), "the single file's first screen")
    keys("a")
    wait_for(2)
    same_as(os.path.join(full_shots, "02.png"), "the single file's title page")
    text_as(os.path.join(full_shots, "02.txt"), "the single file's title page")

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
print("ok: the page matches the headless run's screens and texts at every wait, is used by "
      "keyboard alone and on a phone, takes bursts, taps, own pictures, and reports a missing one")
