#!/usr/bin/python3
"""The web pages' costs, measured in headless Chromium on pages served from 127.0.0.1:
the site's size (each file as it is and gzipped, the way a static host sends it), the time
from the start of the page's load to its first screen on the canvas, in a fresh browser
(an empty profile: nothing cached, nothing compiled) for the site and for the single file,
and again in a browser that has the site cached; the browser's CPU while the page waits
for a key (with the timers and animation frames the page asks for meanwhile); and on the
converter's page, the time a file takes to be read, drawn and shown (every file of the shared
collections beside the source tree, when they are there), and a put and its redraw in Try
PUT while a picture is dragged. Goals: under 150 KB gzipped for both pages (the README's copy
aside), under 120 ms to the first screen in a fresh browser, under 1% of a core while
waiting, with no periodic wake-up, a put and its redraw within one 60 Hz frame (16.7 ms).

Run from the project root after ./web.sh --build-only:
  /usr/bin/python3 bench/web_measure.py [SITE_DIR [SINGLE_HTML [SHARED_DIR]]]
Needs Debian's python3-selenium, chromium and chromium-driver."""
import functools
import gzip
import http.server
import os
import shutil
import statistics
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

site = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-web/site")
single = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "build-web/single/korvanel.html")
LOADS = 15
FRESH_LOADS = 9
IDLE_SECONDS = 10
SETTLE_AFTER_LOAD = 40

print("== site size", site)
total = total_gz = 0
readme_gz = 0
for name in sorted(os.listdir(site)):
    with open(os.path.join(site, name), "rb") as f:
        data = f.read()
    packed = len(gzip.compress(data, 9))
    total += len(data)
    total_gz += packed
    if name == "README.txt":
        readme_gz = packed
    print(f"  {name:<16} {len(data):>8} bytes {packed:>8} gzipped")
print(f"  {'in all':<16} {total:>8} bytes {total_gz:>8} gzipped ({total_gz / 1024:.1f} KB; "
      f"{(total_gz - readme_gz) / 1024:.1f} KB without the README's copy, goal < 150 KB)")


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=site))
threading.Thread(target=server.serve_forever, daemon=True).start()
url = f"http://127.0.0.1:{server.server_address[1]}/"
profile = tempfile.mkdtemp(prefix="korvanel-bench-")


def browser(profile_dir):
    options = webdriver.ChromeOptions()
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--window-size=1024,768", "--user-data-dir=" + profile_dir]:
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium will not start as root without it
    service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
    return webdriver.Chrome(service=service, options=options), service


def first_screen(driver, address):
    driver.get(address)
    end = time.monotonic() + 30
    while driver.execute_script("return document.body.dataset.waits !== '1'"):
        if time.monotonic() > end:
            sys.exit(f"{address} did not reach its first screen in time")
        time.sleep(0.01)
    return driver.execute_script(
        "return performance.getEntriesByName('korvanel-first-screen')[0].startTime")


def summary(times, goal=""):
    return (f"median {statistics.median(times):.0f} ms, fastest {min(times):.0f} ms, slowest "
            f"{max(times):.0f} ms over {len(times)} loads{goal}")


print("== load to first screen in a fresh browser")
for what, address, goal in [("the site", url, " (goal < 120 ms)"),
                            ("the single file", "file://" + single, "")]:
    times = []
    for _ in range(FRESH_LOADS):
        fresh = tempfile.mkdtemp(prefix="korvanel-bench-fresh-")
        fresh_driver, _ = browser(fresh)
        try:
            times.append(first_screen(fresh_driver, address))
        finally:
            fresh_driver.quit()
            shutil.rmtree(fresh, ignore_errors=True)
    print(f"  {what:<16} {summary(times, goal)}")

driver, service = browser(profile)


def until(condition, seconds=30):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return
        time.sleep(0.01)
    sys.exit("the page did not get there in time")


def browser_cpu_seconds():
    """User and system time of every process below chromedriver (the browser's), and of its
    renderers alone (the pages')."""
    ticks = os.sysconf("SC_CLK_TCK")
    children = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                renderer = b"--type=renderer" in f.read()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(
            (int(pid), int(fields[11]) + int(fields[12]), renderer))
    total = pages = 0
    todo = [service.process.pid]
    while todo:
        for pid, used, renderer in children.get(todo.pop(), []):
            total += used
            pages += used if renderer else 0
            todo.append(pid)
    return total / ticks, pages / ticks


try:
    print("== load to first screen again, the site cached", url)
    times = []
    for _ in range(LOADS):
        driver.get("about:blank")
        times.append(first_screen(driver, url))
    print(f"  {summary(times)}")

    print(f"== browser CPU over {IDLE_SECONDS} s")
    count_wakes = """
        window.benchWakes = {timers: 0, frames: 0};
        const timeout = window.setTimeout, frame = window.requestAnimationFrame;
        window.setTimeout = (...a) => { benchWakes.timers++; return timeout(...a); };
        window.setInterval = (...a) => { benchWakes.timers++; return timeout(...a); };
        window.requestAnimationFrame = (...a) => { benchWakes.frames++; return frame(...a); };"""

    def share(seconds):
        before = browser_cpu_seconds()
        time.sleep(seconds)
        after = browser_cpu_seconds()
        return [100 * (b - a) / seconds for a, b in zip(before, after)]

    def idle(what):
        driver.execute_script(count_wakes)
        used = share(IDLE_SECONDS)
        wakes = driver.execute_script("return window.benchWakes")
        print(f"  {what:<36} browser {used[0]:5.2f}%, page {used[1]:5.2f}% of a core; "
              f"{wakes['timers']} timers, {wakes['frames']} animation frames asked for")

    driver.get("about:blank")
    driver.execute_script("document.body.dataset.x = 1")
    idle("an empty page (the browser alone)")
    driver.get(url)
    loaded = time.monotonic()
    until(lambda: driver.execute_script("return document.body.dataset.waits === '1'"))
    idle("the first screen's wait")
    driver.execute_script("document.getElementById('screen').focus()")
    for n in (2, 3, 4, 5, 6, 7):
        ActionChains(driver).send_keys("a").perform()
        until(lambda: driver.execute_script(f"return document.body.dataset.waits === '{n}'"))
    # About 30 s after a page has loaded the browser does a piece of work of its own, once
    # (no timer of the page runs, and the program sleeps); the settled wait is measured
    # after it, and the time up to then is shown as it is.
    settling = share(max(1.0, SETTLE_AFTER_LOAD - (time.monotonic() - loaded)))
    print(f"  {'up to %d s after the load' % SETTLE_AFTER_LOAD:<36} browser {settling[0]:5.2f}%, "
          f"page {settling[1]:5.2f}% of a core")
    idle("the listing page's wait (wait 7)")

    print("== the converter", url + "convert.html")
    shared = (sys.argv[3] if len(sys.argv) > 3 else
              os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shared"))
    files = []
    for collection in ("realworld-bsave", "realworld-bsave-modes"):
        top = os.path.join(shared, collection)
        for folder in sorted(os.listdir(top)) if os.path.isdir(top) else []:
            path = os.path.join(top, folder)
            if os.path.isdir(path):
                files += [os.path.join(path, f) for f in sorted(os.listdir(path))
                          if f != "MANIFEST.md" and os.path.isfile(os.path.join(path, f))]
    driver.get(url + "convert.html")
    until(lambda: driver.execute_script("return document.body.dataset.converter === 'ready'"))
    if not files:
        print(f"  skipped the files: {os.path.normpath(shared)} holds no shared collections")
    else:
        started = time.monotonic()
        driver.find_element(By.ID, "bsave-files").send_keys("\n".join(files))
        until(lambda: driver.execute_script("return Number(document.body.dataset.read || 0)") >= len(files), 300)
        whole = time.monotonic() - started
        times = driver.execute_script("return Module.converter.readTimes")
        print(f"  {len(files)} files read, drawn and shown: median {statistics.median(times):.1f} ms "
              f"a file, slowest {max(times):.1f} ms, {whole:.1f} s in all (with the files' upload)")
    # Three pictures on the listing's screen, the last of them dragged across it a pixel a
    # frame, as a pointer moves it.
    until(lambda: driver.execute_script("return Number(document.body.dataset.puts || 0)") >= 1)
    for name in ("KORVANEL.BAX", "HOVRAT.BAX", "P11.BAX"):
        driver.execute_script("const s = document.getElementById('put-tutorial'); s.value = arguments[0];", name)
        driver.find_element(By.ID, "put-add-tutorial").click()
    until(lambda: driver.execute_script("return document.querySelectorAll('#puts li').length") == 3)
    driver.execute_script("Module.converter.putTimes.length = 0")
    driver.set_script_timeout(120)
    driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        let n = 0;
        function step() {
          Module.converter.drag(2, n % 200 < 100 ? 1 : -1, 0);
          if (++n < 300) requestAnimationFrame(step); else requestAnimationFrame(() => done());
        }
        requestAnimationFrame(step);""")
    times = sorted(driver.execute_script("return Module.converter.putTimes"))
    print(f"  a put and its redraw while dragging: median {statistics.median(times):.2f} ms, "
          f"95% within {times[int(len(times) * 0.95)]:.2f} ms, slowest {times[-1]:.2f} ms over "
          f"{len(times)} frames (goal < 16.7 ms)")
finally:
    driver.quit()
    server.shutdown()
    shutil.rmtree(profile, ignore_errors=True)
