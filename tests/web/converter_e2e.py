#!/usr/bin/python3
"""The converter page (convert.html) in headless Chromium, held against bax itself: for every
file of the shared collections of real programs' files, what the page says is what
`bax info` says, its PNG downloads (one a picture, and the ZIP of all) are byte for byte what
`bax topng --out-dir` writes, and a file bax cannot draw is refused in bax's words; each
picture's PNG taken back through the page is byte for byte the file `bax frompng` makes of it
in its kind (or refused as bax refuses it); frompng's options and topng's, case by case;
Try PUT's screen, downloaded, is byte for byte what `bax put` writes for the same
compositions (tutorial screens, colours, a block and a PNG as backgrounds, every action, a
mask then its picture, a place off the grid of eight, the screen's edges), its BASIC lines
are bax put's, a put the PC refuses is refused as bax refuses it, and the arrow keys, a drag,
typed places and the list's order buttons move the pictures; every control has a name,
nothing is wider than a phone's 320 pixels, bad files leave a working page; and the single file's converter view does the
same as the site's. The collections lie beside the source tree; without them those checks
are skipped with one line saying so.

usage: converter_e2e.py SITE_DIR SINGLE_HTML BAX ASSETS_DIR SHARED_DIR
Needs Debian's python3-selenium, chromium and chromium-driver."""
import base64
import io
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from web_support import OVERFLOW_SCRIPT, chromium, encode_png, fail, serve, until

site, single, bax, assets, shared = (os.path.abspath(a) for a in sys.argv[1:6])
work = tempfile.mkdtemp(prefix="korvanel-converter-")
COLLECTIONS = ["realworld-bsave", "realworld-bsave-modes"]


def run(args, cwd=None, codes=(0,)):
    done = subprocess.run(args, cwd=cwd, capture_output=True)
    if done.returncode not in codes:
        fail(f"{' '.join(args)} gave exit code {done.returncode}: {done.stderr.decode(errors='replace')}")
    return done


def bax_errors(stderr):
    """bax's error lines without its name, and its warnings, by file: (errors, warnings)."""
    errors, warnings = {}, {}
    for line in stderr.decode(errors="replace").splitlines():
        if line.startswith("bax: warning: "):
            name, _, text = line[len("bax: warning: "):].partition(": ")
            warnings.setdefault(name, []).append(text)
        elif line.startswith("bax: "):
            text = line[len("bax: "):]
            errors[text.partition(":")[0]] = text
    return errors, warnings


# --- the browser ----------------------------------------------------------------------------

server, base = serve(os.path.dirname(site))
site_url = base + "/" + os.path.basename(site)
driver = chromium(os.path.join(work, "profile"))
driver.set_script_timeout(120)


def js(script, *args):
    return driver.execute_script(script, *args)


def counted(name):
    return int(js(f"return Number(document.body.dataset.{name} || 0)"))


def load(url):
    driver.get(url)
    until("the converter", lambda: js("return document.body.dataset.converter") == "ready")


def fetched(href):
    """The bytes behind a link of the page (a blob it made)."""
    return base64.b64decode(driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        fetch(arguments[0]).then(r => r.arrayBuffer()).then(b => {
          const d = new Uint8Array(b);
          let s = '';
          for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
          done(btoa(s));
        });""", href))


def choose(select_id, value):
    js("const s = document.getElementById(arguments[0]); s.value = arguments[1];"
       "s.dispatchEvent(new Event('change'));", select_id, value)


def check(box_id, on):
    js("const b = document.getElementById(arguments[0]); if (b.checked !== arguments[1]) b.click();",
       box_id, on)


def read_files(paths):
    """The page's answers for the files, by name: its error, or its report, warnings and PNGs."""
    before = counted("read")
    js("document.getElementById('clear-files').click()")
    driver.find_element(By.ID, "bsave-files").send_keys("\n".join(paths))
    until("the files read", lambda: counted("read") >= before + len(paths), 120)
    answers = {}
    for item in driver.find_elements(By.CSS_SELECTOR, "#read-results li.result"):
        name = item.get_attribute("data-name")
        error = item.get_attribute("data-error")
        if error is not None:
            answers[name] = {"error": error}
            continue
        pngs = {a.get_attribute("download"): a.get_attribute("href")
                for a in item.find_elements(By.CSS_SELECTOR, "a.png")}
        sheet = item.find_elements(By.CSS_SELECTOR, "a.sheet")
        answers[name] = {
            "report": item.find_element(By.CSS_SELECTOR, "pre.report").text + "\n",
            "warnings": [p.text.removeprefix("Warning: ") for p in item.find_elements(By.CSS_SELECTOR, "p.warning")],
            "pngs": {n: fetched(h) for n, h in pngs.items()},
            "zip": fetched(sheet[0].get_attribute("href")) if sheet else None,
        }
    return answers


def make_file(path, settings=None):
    """The page's file made of a PNG, with the choices given: {"error"} or {"file", "mask",
    "basic"}."""
    for control, value in (settings or {}).items():
        if isinstance(value, bool):
            check(control, value)
        else:
            choose(control, value)
    before = counted("made")
    driver.find_element(By.ID, "png-file").send_keys(path)
    until("the file made", lambda: counted("made") > before)
    result = driver.find_element(By.ID, "make-result")
    errors = result.find_elements(By.CSS_SELECTOR, ".error")
    if errors:
        return {"error": errors[0].text}
    links = {a.get_attribute("download"): fetched(a.get_attribute("href"))
             for a in result.find_elements(By.CSS_SELECTOR, "a.made")}
    return {"links": links, "basic": result.find_element(By.CSS_SELECTOR, "pre.basic").text + "\n"}


def reset_making():
    for control, value in (("make-mode", ""), ("make-dither", "none"), ("make-fits", ""),
                           ("make-cga", "1-bright")):
        choose(control, value)
    for box in ("make-mask", "make-aspect"):
        check(box, False)
    js("document.getElementById('make-background').value = '0'")


load(site_url + "/convert.html")

# --- every file of the collections, against bax info and bax topng -------------------------

folders = {}
for collection in COLLECTIONS:
    top = os.path.join(shared, collection)
    if not os.path.isdir(top):
        print(f"skipped: {top} is not there (the collections lie beside the source tree): "
              "its files unchecked")
        continue
    for folder in sorted(os.listdir(top)):
        path = os.path.join(top, folder)
        if os.path.isdir(path):
            folders[path] = sorted(f for f in os.listdir(path)
                                   if f != "MANIFEST.md" and os.path.isfile(os.path.join(path, f)))

drawn = []  # (folder, file, its kind, its first PNG's name)
for folder, names in folders.items():
    out = os.path.join(work, "topng", os.path.basename(folder))
    os.makedirs(out)
    # One name a file, as the page names them: bax runs in the folder.
    topng = run([bax, "topng", "--out-dir", out] + names, cwd=folder, codes=(0, 1))
    errors, warnings = bax_errors(topng.stderr)
    answers = read_files([os.path.join(folder, n) for n in names])
    for name in names:
        page = answers.get(name)
        if page is None:
            fail(f"{folder}/{name}: the page shows no answer")
        if name in errors:
            if page.get("error") != errors[name]:
                fail(f"{folder}/{name}: bax says {errors[name]!r}, the page {page.get('error')!r}")
            continue
        if "error" in page:
            fail(f"{folder}/{name}: bax draws it, the page says {page['error']!r}")
        info = run([bax, "info", name], cwd=folder)
        if page["report"] != info.stdout.decode():
            fail(f"{folder}/{name}: the page's report differs from bax info's:\n{page['report']}\n"
                 f"---\n{info.stdout.decode()}")
        if page["warnings"] != warnings.get(name, []):
            fail(f"{folder}/{name}: the page warns {page['warnings']}, bax {warnings.get(name, [])}")
        wanted = sorted(f for f in os.listdir(out) if f == name + ".png" or
                        (f.startswith(name + "-") and f.endswith(".png")))
        shown = sorted(page["pngs"])
        if len(wanted) <= 64 and shown != wanted:
            fail(f"{folder}/{name}: the page offers {shown}, bax writes {wanted}")
        archive = ({n: page["pngs"][n] for n in shown} if page["zip"] is None else
                   {i.filename: zipfile.ZipFile(io.BytesIO(page["zip"])).read(i)
                    for i in zipfile.ZipFile(io.BytesIO(page["zip"])).infolist()})
        if sorted(archive) != wanted:
            fail(f"{folder}/{name}: the page's archive holds {sorted(archive)}, bax writes {wanted}")
        for png in wanted:
            with open(os.path.join(out, png), "rb") as f:
                if archive[png] != f.read():
                    fail(f"{folder}/{name}: the page's {png} differs from bax topng's")
        kind = page["report"].split("kind: ", 1)[1].split(" ", 1)[0].rstrip(",")
        drawn.append((folder, name, kind, os.path.join(out, wanted[0])))
if folders:
    print(f"ok: {sum(len(n) for n in folders.values())} files of the collections read as bax info "
          f"and bax topng read them, {len(drawn)} drawn byte for byte")

# --- each picture back through the page, against bax frompng --------------------------------

kinds = js("return JSON.parse(Module.UTF8ToString(Module._korvanel_convert_kinds()))")
made_kinds = {k["name"] for k in kinds if k["made"]}
tutorial_kind = next(k["name"] for k in kinds if k["tutorial"])
round_trips = 0
for folder, name, kind, png in drawn:
    if kind not in made_kinds:
        continue
    choose("make-mode", "" if kind == tutorial_kind else kind)
    page = make_file(png)
    out = os.path.join(work, "frompng.BAX")
    made = run([bax, "frompng", png, out, "--mode", kind], codes=(0, 1))
    if made.returncode != 0:
        want = made.stderr.decode().strip().removeprefix("bax: ")
        # bax names the PNG by its path, the page by its name.
        if page.get("error") != want.replace(png, os.path.basename(png)):
            fail(f"{folder}/{name}: bax frompng refuses its PNG: {want!r}; the page {page}")
        continue
    if "error" in page:
        fail(f"{folder}/{name}: bax frompng takes its PNG, the page says {page['error']!r}")
    with open(out, "rb") as f:
        if list(page["links"].values())[0] != f.read():
            fail(f"{folder}/{name}: the page's file of {os.path.basename(png)} differs from bax frompng's")
    round_trips += 1
reset_making()
if drawn:
    print(f"ok: {round_trips} pictures taken back through the page, byte for byte as bax frompng makes them")

# --- topng's and frompng's options, case by case --------------------------------------------

picture_png = os.path.join(work, "picture.png")
run([bax, "topng", os.path.join(assets, "HOVRAT.BAX"), picture_png])
# Pictures in colours of no palette, so that each option shows: opaque, with its left half
# not there, the same at 16 bits a sample and interlaced, and a palette with a clear colour.
def colour(x, y):
    return (x * 6 % 256, y * 8 % 256, (x + y) * 5 % 256)


clear_png = os.path.join(work, "clear.png")
encode_png(clear_png, 44, 30, 2, 8, colour)
alpha_png = os.path.join(work, "alpha.png")
encode_png(alpha_png, 44, 30, 6, 8, lambda x, y: colour(x, y) + ((0 if x < 22 else 255),))
deep_png = os.path.join(work, "deep.png")
encode_png(deep_png, 44, 30, 6, 16, lambda x, y: tuple(min(65535, c * 257 + x) for c in colour(x, y)) +
           ((0 if x < 22 else 65535 - y),), interlaced=True)
indexed_png = os.path.join(work, "indexed.png")
encode_png(indexed_png, 44, 30, 3, 4, lambda x, y: ((x // 3 + y) % 16,),
           palette=[v for i in range(16) for v in colour(i * 3, i)], transparency=[0, 128])
with open(clear_png, "rb") as f:
    data = f.read()
broken_png = os.path.join(work, "broken.png")
with open(broken_png, "wb") as f:
    f.write(data[:len(data) // 2])

MAKING = [
    # (what, PNG, page's choices, bax's options)
    ("the defaults", clear_png, {}, []),
    ("ordered dither", clear_png, {"make-dither": "ordered"}, ["--dither", "ordered"]),
    ("Floyd-Steinberg", clear_png, {"make-dither": "floyd"}, ["--dither", "floyd"]),
    ("Atkinson", alpha_png, {"make-dither": "atkinson"}, ["--dither", "atkinson"]),
    ("16 bits a sample, interlaced", deep_png, {}, []),
    ("16 bits and a mask", deep_png, {"make-mask": True, "make-dither": "floyd"},
     ["--mask", "MASK", "--dither", "floyd"]),
    ("a palette with clear colours", indexed_png, {"make-background": "4"}, ["--background", "4"]),
    ("a mask", alpha_png, {"make-mask": True}, ["--mask", "MASK"]),
    ("square pixels", clear_png, {"make-aspect": True}, ["--aspect"]),
    ("fits a buffer", picture_png, {"make-fits": "HeadlineBlock"}, ["--fits", "HeadlineBlock"]),
    ("too large for its buffer", picture_png, {"make-fits": "P11Block"}, ["--fits", "P11Block"]),
    ("the 256-colour kind", clear_png, {"make-mode": "vga256"}, ["--mode", "vga256"]),
    ("CGA palette 0", alpha_png, {"make-mode": "cga4", "make-cga": "0"},
     ["--mode", "cga4", "--cga-palette", "0"]),
    ("a screen dump and a mask", alpha_png, {"make-mode": "cga4-screen", "make-mask": True},
     ["--mode", "cga4-screen", "--mask", "MASK"]),
    ("a PNG cut short", broken_png, {}, []),
]
for what, png, choices, args in MAKING:
    reset_making()
    page = make_file(png, choices)
    # Named as the page names what it makes.
    stem = os.path.splitext(os.path.basename(png))[0]
    out = os.path.join(work, "made", stem + ".BAX")
    mask = os.path.join(work, "made", stem + "-MASK.BAX")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    args = [mask if a == "MASK" else a for a in args]
    made = run([bax, "frompng", png, out, "--basic"] + args, codes=(0, 1, 2))
    if made.returncode != 0:
        want = made.stderr.decode().strip().splitlines()[0].removeprefix("bax: ")
        want = want.replace(png, os.path.basename(png))
        if page.get("error") is None or page["error"] not in want:
            fail(f"frompng, {what}: bax says {want!r}, the page {page}")
        continue
    if "error" in page:
        fail(f"frompng, {what}: bax makes it, the page says {page['error']!r}")
    files = list(page["links"].values())
    with open(out, "rb") as f:
        if files[0] != f.read():
            fail(f"frompng, {what}: the page's file differs from bax's")
    if "--mask" in args:
        with open(mask, "rb") as f:
            if len(files) < 2 or files[1] != f.read():
                fail(f"frompng, {what}: the page's mask differs from bax's")
    if page["basic"] != made.stdout.decode():
        fail(f"frompng, {what}: the page's BASIC lines differ from bax's:\n{page['basic']}---\n"
             f"{made.stdout.decode()}")
reset_making()

READING = [
    # (what, file, page's choices, bax's options)
    ("at the 4:3 shape", "KORVANEL.BAX", {"read-aspect": True}, ["--aspect"]),
    ("three times as large", "PNTCAN.BAX", {"read-scale": "3"}, ["--scale", "3"]),
    ("read as another kind", "P11.BAX", {"read-mode": "vga256"}, ["--mode", "vga256"]),
    ("as a kind it cannot be", "P11.BAX", {"read-mode": "text80"}, ["--mode", "text80"]),
    ("in the CGA's dark palette 0", "PNTCAN.BAX", {"read-mode": "cga4", "read-cga": "0"},
     ["--mode", "cga4", "--cga-palette", "0"]),
]
for what, name, choices, args in READING:
    for control, value in choices.items():
        (check if isinstance(value, bool) else choose)(control, value)
    page = read_files([os.path.join(assets, name)])[name]
    out = os.path.join(work, "reading")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    done = run([bax, "topng", "--out-dir", out, name] + args, cwd=assets, codes=(0, 1))
    if done.returncode != 0:
        if page.get("error") != done.stderr.decode().strip().removeprefix("bax: "):
            fail(f"topng, {what}: bax says {done.stderr.decode().strip()!r}, the page {page}")
    else:
        with open(os.path.join(out, name + ".png"), "rb") as f:
            if page.get("pngs", {}).get(name + ".png") != f.read():
                fail(f"topng, {what}: the page's PNG differs from bax's")
    choose("read-mode", "")
    choose("read-cga", "1-bright")
    choose("read-scale", "1")
    check("read-aspect", False)
print(f"ok: {len(MAKING)} ways of making a file and {len(READING)} of drawing one, as bax does")

# --- Try PUT, against bax put ---------------------------------------------------------------

mask_png = os.path.join(work, "sprite.png")
shutil.copy(alpha_png, mask_png)
put_dir = os.path.join(work, "put")
os.makedirs(put_dir)
for name in ("KORVANEL.BAX", "P11.BAX", "HOVRAT.BAX", "PNTCAN.BAX", "1PT.BAX"):
    shutil.copy(os.path.join(assets, name), put_dir)
run([bax, "frompng", mask_png, os.path.join(put_dir, "sprite.BAX"), "--mask",
     os.path.join(put_dir, "sprite-MASK.BAX")])
background_png = os.path.join(put_dir, "back.png")
run([bax, "topng", os.path.join(assets, "KORVANEL.BAX"), background_png])


def put_background(kind, value):
    before = counted("puts")
    if kind == "screen":
        choose("put-wait", str(value))
    elif kind == "colour":
        choose("put-colour", str(value))
    else:
        driver.find_element(By.ID, "put-bg-input").send_keys(value)
    until("the background", lambda: counted("puts") > before)


def put_picture(name, path=None, mask=False):
    before = counted("puts")
    if path is None:
        choose("put-tutorial", name)
        driver.find_element(By.ID, "put-add-tutorial").click()
    else:
        check("put-file-mask", mask)
        driver.find_element(By.ID, "put-file").send_keys(path)
    until(f"{name} added", lambda: counted("puts") > before)


def page_put(puts):
    answer = js("return Module.converter.put(arguments[0])",
                [{"picture": p[0], "x": p[1], "y": p[2], "action": p[3]} for p in puts])
    until("the screen's PNG", lambda: js("return document.body.dataset.putPng") == js("return document.body.dataset.puts"))
    return answer


def bax_put(background, puts):
    out = os.path.join(work, "put.png")
    if os.path.exists(out):
        os.remove(out)
    line = [bax, "put"] + (["--screen", str(background[1]), "--dir", put_dir]
                           if background[0] == "screen" else
                           [str(background[1])] if background[0] == "colour" else [background[1]])
    for name, x, y, action in puts:
        line += [name, "--at", f"{x},{y}", "--action", action]
    done = run(line + [out, "--basic"], cwd=put_dir, codes=(0, 1))
    return done, out


COMPOSITIONS = [
    # (what, background, pictures added, puts: (picture, x, y, action))
    ("the listing's screen, each action at places off the grid of eight", ("screen", 7),
     ["KORVANEL.BAX", "P11.BAX", "HOVRAT.BAX"],
     [("KORVANEL.BAX", 1, 7, "xor"), ("P11.BAX", 7, 200, "preset"), ("HOVRAT.BAX", 301, 150, "and"),
      ("P11.BAX", 9, 201, "or"), ("KORVANEL.BAX", 8, 8, "pset")]),
    ("a colour, a mask then its picture", ("colour", 3), ["sprite.png"],
     [("sprite-MASK.BAX", 100, 40, "and"), ("sprite.BAX", 100, 40, "or")]),
    ("a block as the background, pictures at the right and bottom edges",
     ("file", os.path.join(put_dir, "PNTCAN.BAX")), ["1PT.BAX", "P11.BAX"],
     [("1PT.BAX", 640 - 32, 0, "pset"), ("P11.BAX", 0, 350 - 10, "xor")]),
    ("a PNG as the background", ("file", background_png), ["HOVRAT.BAX"],
     [("HOVRAT.BAX", 0, 0, "xor"), ("HOVRAT.BAX", 2, 3, "xor")]),
    ("a put off the screen, refused", ("screen", 3), ["KORVANEL.BAX"],
     [("KORVANEL.BAX", 10, 10, "pset"), ("KORVANEL.BAX", 600, 0, "pset")]),
]
for what, background, added, puts in COMPOSITIONS:
    load(site_url + "/convert.html")
    put_background(*background)
    for name in added:
        if name.endswith(".png"):
            put_picture(name, mask_png, mask=True)
        elif name in ("KORVANEL.BAX", "P11.BAX", "HOVRAT.BAX", "PNTCAN.BAX", "1PT.BAX") and background[0] != "file":
            put_picture(name)
        else:
            put_picture(name, os.path.join(put_dir, name))
    answer = page_put(puts)
    done, out = bax_put(background, puts)
    if done.returncode != 0:
        refused = answer.get("refused")
        error = js("return document.getElementById('put-error').textContent")
        if refused is None or refused["report"] not in done.stderr.decode() or refused["why"] not in done.stderr.decode():
            fail(f"Try PUT, {what}: bax refuses it ({done.stderr.decode().strip()}), the page says {error!r}")
        continue
    if answer.get("refused") is not None:
        fail(f"Try PUT, {what}: bax puts them, the page says {answer['refused']}")
    with open(out, "rb") as f:
        if fetched(js("return document.getElementById('put-download').href")) != f.read():
            fail(f"Try PUT, {what}: the page's PNG differs from bax put's")
    basic = js("return document.getElementById('put-basic').textContent")
    if basic != done.stdout.decode():
        fail(f"Try PUT, {what}: the page's BASIC lines differ from bax put's:\n{basic}---\n"
             f"{done.stdout.decode()}")
print(f"ok: {len(COMPOSITIONS)} compositions of Try PUT as bax put makes them")

# The keyboard and the mouse: the chosen picture moves a pixel (Shift: eight) and says where.
load(site_url + "/convert.html")
put_background("colour", 1)
put_picture("P11.BAX")
x, y = js("return [Number(document.querySelector('#puts .put-x').value), Number(document.querySelector('#puts .put-y').value)]")
canvas = driver.find_element(By.ID, "put-canvas")
canvas.click()
chain = ActionChains(driver)
for key in (Keys.ARROW_RIGHT, Keys.ARROW_RIGHT, Keys.ARROW_UP):
    chain.send_keys(key)
chain.key_down(Keys.SHIFT).send_keys(Keys.ARROW_DOWN).send_keys(Keys.ARROW_LEFT).key_up(Keys.SHIFT).perform()
x, y = x + 2 - 8, y - 1 + 8
until("the moves", lambda: js("return document.getElementById('put-said').textContent") ==
      f"put 1, P11.BAX at {x}, {y} with PSET.")
choose_action = driver.find_element(By.CSS_SELECTOR, "#puts .put-action")
js("arguments[0].value = '4'; arguments[0].dispatchEvent(new Event('change'))", choose_action)
until("the action said", lambda: js("return document.getElementById('put-said').textContent") ==
      f"put 1, P11.BAX at {x}, {y} with XOR.")
until("the screen's PNG", lambda: js("return document.body.dataset.putPng") == js("return document.body.dataset.puts"))
done, out = bax_put(("colour", 1), [("P11.BAX", x, y, "xor")])
with open(out, "rb") as f:
    if fetched(js("return document.getElementById('put-download').href")) != f.read():
        fail("Try PUT: after the arrow keys the page's PNG differs from bax put's at the same place")
# A drag of 64 screen pixels to the right and 14 down: the canvas shows the 640x350 screen
# at 4:3, its pixels wider than tall.
across = canvas.size["width"] / 640
down = canvas.size["height"] / 350
ActionChains(driver).move_to_element_with_offset(
    canvas, int((x + 2) * across - canvas.size["width"] / 2), int((y + 2) * down - canvas.size["height"] / 2)
).click_and_hold().move_by_offset(round(64 * across), round(14 * down)).release().perform()
said = js("return document.getElementById('put-said').textContent")
if said != f"put 1, P11.BAX at {x + 64}, {y + 14} with XOR.":
    fail(f"Try PUT: a drag of 64, 14 from {x}, {y} says {said!r}")

# Typed places and the order of the puts, changed by the list's own controls.
load(site_url + "/convert.html")
put_background("colour", 14)
put_picture("HOVRAT.BAX")
put_picture("PNTCAN.BAX")
second = driver.find_elements(By.CSS_SELECTOR, "#puts li")[1]
for field, value in ((".put-x", "5"), (".put-y", "9")):
    box = second.find_element(By.CSS_SELECTOR, field)
    box.clear()
    box.send_keys(value + Keys.TAB)
until("the typed place", lambda: js("return document.getElementById('put-said').textContent") ==
      "put 2, PNTCAN.BAX at 5, 9 with PSET.")
first = driver.find_elements(By.CSS_SELECTOR, "#puts li")[0]
js("const s = arguments[0]; s.value = '4'; s.dispatchEvent(new Event('change'))",
   first.find_element(By.CSS_SELECTOR, ".put-action"))
hx, hy = (int(first.find_element(By.CSS_SELECTOR, f).get_attribute("value")) for f in (".put-x", ".put-y"))
first.find_element(By.CSS_SELECTOR, ".put-later").send_keys(Keys.ENTER)
until("the new order", lambda: js("return document.getElementById('put-said').textContent") ==
      "HOVRAT.BAX is now put 2 of 2.")
until("the screen's PNG", lambda: js("return document.body.dataset.putPng") == js("return document.body.dataset.puts"))
done, out = bax_put(("colour", 14), [("PNTCAN.BAX", 5, 9, "pset"), ("HOVRAT.BAX", hx, hy, "xor")])
with open(out, "rb") as f:
    if fetched(js("return document.getElementById('put-download').href")) != f.read():
        fail("Try PUT: after typing a place and reordering, the page's PNG differs from bax put's")
print("ok: the arrow keys, a drag, typed places and the list's order move the pictures, and the "
      "page says where")

# --- every control named, no sideways scrolling, bad files, the single file ----------------

unnamed = js("""
    const out = [];
    for (const e of document.querySelectorAll('#converter input, #converter select, #converter button, #converter canvas')) {
      const named = e.labels && e.labels.length > 0 || e.getAttribute('aria-label') || e.textContent.trim();
      if (!named) out.push(e.id || e.className || e.tagName);
    }
    return out;""")
if unnamed:
    fail(f"controls without a name: {unnamed}")
empty = os.path.join(work, "EMPTY.BAX")
open(empty, "wb").close()
answers = read_files([empty, broken_png, os.path.join(assets, "P11.BAX")])
if "error" not in answers["EMPTY.BAX"] or "error" not in answers["broken.png"] or "pngs" not in answers["P11.BAX"]:
    fail(f"bad files beside a good one: {answers}")
for width in (320, 390):
    driver.set_window_size(width, 800)
    problems = js(OVERFLOW_SCRIPT)
    if problems:
        fail(f"at {width} pixels wide: {problems}")
driver.set_window_size(1024, 768)
print("ok: every control has a name, nothing is wider than 320 pixels, bad files are refused by name")

driver.get("file://" + single + "#convert")
until("the converter's view", lambda: js("return document.body.classList.contains('converter')") and
      js("return document.body.dataset.converter") == "ready")
answers = read_files([os.path.join(assets, "KORVANEL.BAX")])
run([bax, "topng", os.path.join(assets, "KORVANEL.BAX"), os.path.join(work, "single.png")])
with open(os.path.join(work, "single.png"), "rb") as f:
    if answers["KORVANEL.BAX"].get("pngs", {}).get("KORVANEL.BAX.png") != f.read():
        fail("the single file's converter draws KORVANEL.BAX otherwise than bax topng")
driver.find_element(By.CSS_SELECTOR, "#converter a[href='#tutorial']").click()
until("the tutorial's view", lambda: not js("return document.body.classList.contains('converter')"))
until("the tutorial's first wait", lambda: js("return document.body.dataset.waits") is not None)
print("ok: the single file's converter view draws as bax does, and its link goes back to the tutorial")
driver.quit()
shutil.rmtree(work, ignore_errors=True)
