#!/usr/bin/python3
"""The web page in Firefox ESR, headless, driven through Marionette, the remote control that
Firefox has built in (Debian has no geckodriver): a full run with the canvas and the screen's
text in the page held at every wait against the headless run's shots and texts; Tab and
Shift+Tab move the focus off the screen and back without answering a wait, with a ring that
stands out; the restart button, reached by keyboard, starts the run again midway; at 320,
390 and 844 pixels wide nothing is wider than the page; the same file picked twice is taken
twice. The converter page draws the tutorial's pictures as bax topng does and makes a file
of a PNG as bax frompng does, byte for byte, and Try PUT's screen, moved by the arrow keys,
is bax put's. Firefox has no accessibility tree to read from outside: the region's paragraphs and
its live attributes stand for it here.

usage: web_firefox.py SITE_DIR KORVANEL ASSETS_DIR BAX
Exits 77 when firefox-esr is not installed."""
import base64
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile

from web_support import (CANVAS_SCRIPT, OVERFLOW_SCRIPT, RING_SCRIPT, fail, read_png, rgb_of,
                         ring_problem, serve, spoken, text_lines, until, write_png)

firefox = shutil.which("firefox-esr") or shutil.which("firefox")
if firefox is None:
    print("skipped: firefox-esr is not installed")
    sys.exit(77)
site, korvanel, assets, bax = (os.path.abspath(a) for a in sys.argv[1:5])
work = tempfile.mkdtemp(prefix="korvanel-firefox-")

# WebDriver's codes for the keys that are not characters.
SHIFT, CONTROL, ALT = "\ue008", "\ue009", "\ue00a"
TAB, ENTER, ESCAPE, BACKSPACE, DELETE, UP, F1 = ("\ue004", "\ue007", "\ue00c", "\ue003",
                                                 "\ue017", "\ue013", "\ue031")


class Marionette:
    """Marionette's protocol: JSON messages, each preceded by its length and a colon; a
    command [0, id, name, parameters] is answered by [1, id, error, result]."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=120)
        self.buffer = b""
        self.next_id = 0
        self.read()  # the greeting

    def read(self):
        while b":" not in self.buffer:
            self.receive()
        length, _, self.buffer = self.buffer.partition(b":")
        while len(self.buffer) < int(length):
            self.receive()
        message, self.buffer = self.buffer[:int(length)], self.buffer[int(length):]
        return json.loads(message)

    def receive(self):
        data = self.sock.recv(65536)
        if not data:
            fail("Firefox closed its Marionette connection")
        self.buffer += data

    def command(self, name, parameters=None):
        self.next_id += 1
        body = json.dumps([0, self.next_id, name, parameters or {}]).encode()
        self.sock.sendall(str(len(body)).encode() + b":" + body)
        while True:
            reply = self.read()
            if reply[0] == 1 and reply[1] == self.next_id:
                if reply[2]:
                    fail(f"Marionette's {name}: {reply[2]}")
                return reply[3]

    def script(self, text, *args):
        return self.command("WebDriver:ExecuteScript", {"script": text, "args": list(args)})["value"]

    def fetched(self, href):
        """The bytes behind a link of the page (a blob it made)."""
        return base64.b64decode(self.command("WebDriver:ExecuteAsyncScript", {"script": """
            const done = arguments[arguments.length - 1];
            fetch(arguments[0]).then(r => r.arrayBuffer()).then(b => {
              const d = new Uint8Array(b);
              let s = '';
              for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
              done(btoa(s));
            });""", "args": [href]})["value"])

    def send_file(self, css, paths):
        element = self.command("WebDriver:FindElement", {"using": "css selector", "value": css})["value"]
        self.command("WebDriver:ElementSendKeys", {"id": next(iter(element.values())), "text": "\n".join(paths)})

    def keys(self, *presses):
        """Each press a key, or a tuple of keys held down together."""
        actions = []
        for press in presses:
            held = press if isinstance(press, tuple) else (press,)
            actions += [{"type": "keyDown", "value": k} for k in held]
            actions += [{"type": "keyUp", "value": k} for k in reversed(held)]
        self.command("WebDriver:PerformActions",
                     {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})
        self.command("WebDriver:ReleaseActions")


def headless(name, keys):
    shots = os.path.join(work, name)
    run = subprocess.run([korvanel, "--headless", "--dir", assets, "--keys", keys, "--shots", shots],
                         capture_output=True, text=True)
    if run.returncode not in (0, 3):
        fail(f"the headless run {name} gave exit code {run.returncode}: {run.stderr}")
    return shots


full_shots = headless("full", "shift a ctrl+c f1 up enter space esc alt+x bksp del z m")
server, base = serve(site)

profile = os.path.join(work, "profile")
os.makedirs(profile)
with open(os.path.join(profile, "user.js"), "w") as f:
    # A port of its own, written to MarionetteActivePort; nothing of a first start.
    f.write('user_pref("marionette.port", 0);\n'
            'user_pref("browser.shell.checkDefaultBrowser", false);\n'
            'user_pref("datareporting.policy.dataSubmissionEnabled", false);\n'
            'user_pref("browser.startup.homepage_override.mstone", "ignore");\n')
browser = subprocess.Popen([firefox, "--headless", "--marionette", "--no-remote", "--profile", profile,
                            "about:blank"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    port_file = os.path.join(profile, "MarionetteActivePort")
    until("Firefox's Marionette port", lambda: os.path.exists(port_file) and open(port_file).read().strip())
    ff = Marionette(int(open(port_file).read()))
    ff.command("WebDriver:NewSession", {"capabilities": {"alwaysMatch": {"acceptInsecureCerts": True}}})
    ff.command("WebDriver:SetWindowRect", {"width": 1024, "height": 768})

    def dataset(name):
        # Null too while the page (a frame's, say) is still loading.
        return ff.script(f"return document.body ? document.body.dataset.{name} ?? null : null")

    def load():
        ff.command("WebDriver:Navigate", {"url": base + "/"})
        until("the PC's module", lambda: ff.script(
            "return typeof Module !== 'undefined' && typeof Module._korvanel_key === 'function'"))
        ff.script("document.getElementById('screen').focus()")

    def wait_for(n):
        until(f"wait {n}", lambda: dataset("waits") == str(n))

    def settled(n):
        until(f"the program asleep at wait {n}",
              lambda: ff.script("return Module.page.asleep()") and dataset("waits") is not None)
        if dataset("waits") != str(n):
            fail(f"the program sleeps at wait {dataset('waits')}, not {n}")

    def active_id():
        return ff.script("return document.activeElement ? document.activeElement.id : ''")

    def same_as(name, what):
        width, height, want = read_png(os.path.join(full_shots, name + ".png"))
        got = rgb_of(ff.script(CANVAS_SCRIPT))
        if got != want:
            kept = os.path.join(tempfile.gettempdir(), "korvanel-firefox-" + name + ".png")
            write_png(kept, width, height, got)
            fail(f"{what}: the canvas differs from the headless shot {name} (the canvas: {kept})")
        want_text = text_lines(os.path.join(full_shots, name + ".txt"))
        got_text = [spoken(line) for line in ff.script(
            "return Array.from(document.getElementById('screen-text').children, (p) => p.textContent)")]
        if got_text != want_text:
            fail(f"{what}: the page's text is {got_text}, not {want_text}")

    # A full run, one key a wait.
    load()
    wait_for(1)
    live = ff.script("""const r = document.getElementById('screen-text');
                        return [r.getAttribute('aria-live'), r.getAttribute('aria-atomic')];""")
    if live != ["polite", "false"]:
        fail(f"the screen's text is not a polite live region: {live}")
    presses = [SHIFT, "a", (CONTROL, "c"), F1, UP, ENTER, " ", ESCAPE, (ALT, "x"), BACKSPACE,
               DELETE, "z", "m"]
    for n, press in enumerate(presses, start=1):
        wait_for(n)
        same_as(f"{n:02d}", f"wait {n}")
        ff.keys(press)
    until("the end", lambda: dataset("exit") is not None)
    if dataset("exit") != "0":
        fail(f"the run ended with exit code {dataset('exit')}")
    same_as("end", "the end")

    # Keyboard alone: Tab off the screen and back, the rings, the restart button midway.
    load()
    for n in (1, 2, 3):
        wait_for(n)
        ff.keys("abc"[n - 1])
    wait_for(4)
    for step, want in [(TAB, lambda: active_id() != "screen"), ((SHIFT, TAB), lambda: active_id() == "screen")]:
        ff.keys(step)
        until(f"the focus after {'Shift+Tab' if isinstance(step, tuple) else 'Tab'}", want)
        problem = ring_problem(ff.script(RING_SCRIPT))
        if problem:
            fail(f"{active_id()}: {problem}")
    settled(4)
    for _ in range(6):
        if active_id() == "restart":
            break
        ff.keys((SHIFT, TAB))
    if active_id() != "restart":
        fail(f"Shift+Tab from the screen does not reach the restart button (at {active_id()!r})")
    ff.keys(ENTER)
    until("the restarted run", lambda: dataset("waits") == "1")
    same_as("01", "the first screen after the restart")

    # The same file picked twice starts the run twice.
    picture = os.path.join(work, "mine.png")
    write_png(picture, 40, 20, bytes([0xAA, 0, 0]) * 800)
    element = ff.command("WebDriver:FindElement", {"using": "css selector", "value": "#picture"})["value"]
    element_id = next(iter(element.values()))
    for pick in (1, 2):
        ff.keys("a")
        wait_for(2)
        ff.command("WebDriver:ElementSendKeys", {"id": element_id, "text": picture})
        until(f"the run started again by pick {pick}", lambda: dataset("waits") == "1")
    if "mine.png" not in ff.script("return document.getElementById('in-use').textContent"):
        fail("the page does not say which picture is in use")

    # Narrow viewports: nothing wider than the page. Firefox keeps a window 500 pixels wide
    # at least, so the page is opened in a frame of each size.
    for width, height in [(320, 568), (390, 844), (844, 390)]:
        ff.command("WebDriver:Navigate", {"url": "about:blank"})
        frame = ff.script("""
            const frame = document.createElement('iframe');
            frame.style.border = '0';
            frame.width = arguments[1];
            frame.height = arguments[2];
            frame.src = arguments[0];
            document.body.appendChild(frame);
            return frame;""", base + "/", width, height)
        ff.command("WebDriver:SwitchToFrame", {"element": next(iter(frame.values()))})
        wait_for(1)
        size = ff.script("return [document.documentElement.clientWidth, innerHeight]")
        wide = ff.script(OVERFLOW_SCRIPT)
        if size[0] > width or wide:
            fail(f"at {width}x{height} ({size}) wider than the viewport: {wide}")
        ff.command("WebDriver:SwitchToParentFrame")

    # The converter: the tutorial's pictures drawn, one made again of its PNG, and a put of
    # one of them moved by the arrow keys, each against bax.
    ff.command("WebDriver:Navigate", {"url": base + "/convert.html"})
    until("the converter", lambda: dataset("converter") == "ready")
    names = sorted(f for f in os.listdir(assets) if f.upper().endswith(".BAX"))
    drawn = os.path.join(work, "drawn")
    subprocess.run([bax, "topng", "--out-dir", drawn] + names, cwd=assets, check=True)
    ff.send_file("#bsave-files", [os.path.join(assets, n) for n in names])
    until("the pictures read", lambda: int(dataset("read") or 0) >= len(names))
    for name in names:
        href = ff.script("return document.querySelector(`#read-results li[data-name='${arguments[0]}'] a.png`).href", name)
        with open(os.path.join(drawn, name + ".png"), "rb") as f:
            if ff.fetched(href) != f.read():
                fail(f"the converter draws {name} otherwise than bax topng")
    made = os.path.join(work, "HOVRAT.BAX")
    subprocess.run([bax, "frompng", os.path.join(drawn, "HOVRAT.BAX.png"), made, "--dither", "floyd"], check=True)
    ff.script("const s = document.getElementById('make-dither'); s.value = 'floyd'; s.dispatchEvent(new Event('change'))")
    before = int(dataset("made") or 0)
    ff.send_file("#png-file", [os.path.join(drawn, "HOVRAT.BAX.png")])
    until("the file made", lambda: int(dataset("made") or 0) > before)
    with open(made, "rb") as f:
        if ff.fetched(ff.script("return document.querySelector('#make-result a.made').href")) != f.read():
            fail("the converter makes HOVRAT.BAX.png into another file than bax frompng")
    ff.script("document.getElementById('put-tutorial').value = '1PT.BAX';"
              "document.getElementById('put-add-tutorial').click()")
    until("the picture put", lambda: ff.script("return document.querySelectorAll('#puts li').length") == 1)
    at = ff.script("return [document.querySelector('#puts .put-x').value, document.querySelector('#puts .put-y').value]")
    ff.script("document.getElementById('put-canvas').focus()")
    ff.keys("\ue014", "\ue014", (SHIFT, "\ue015"))  # right, right, Shift+down
    x, y = int(at[0]) + 2, int(at[1]) + 8
    until("the moves", lambda: dataset("putPng") is not None and ff.script(
        "return document.getElementById('put-said').textContent") == f"put 1, 1PT.BAX at {x}, {y} with PSET.")
    until("the screen's PNG", lambda: dataset("putPng") == dataset("puts"))
    put = os.path.join(work, "put.png")
    subprocess.run([bax, "put", "--screen", "2", "--dir", assets, os.path.join(assets, "1PT.BAX"),
                    "--at", f"{x},{y}", put], check=True)
    with open(put, "rb") as f:
        if ff.fetched(ff.script("return document.getElementById('put-download').href")) != f.read():
            fail("Try PUT's screen differs from bax put's")
    ff.command("Marionette:Quit", {"flags": ["eForceQuit"]})
finally:
    try:
        browser.wait(timeout=10)  # asked to quit, or not when a check failed
    except subprocess.TimeoutExpired:
        browser.kill()
        browser.wait()
    server.shutdown()
    shutil.rmtree(work, ignore_errors=True)
print("ok: in Firefox the page matches the headless run's screens and texts at every wait, is used "
      "by keyboard alone, restarts, takes the same file twice and fits narrow windows; the "
      "converter draws, makes and puts as bax does")
