#!/usr/bin/python3
"""The web page's costs, measured in headless Chromium on a page served from 127.0.0.1:
the site's size (each file as it is and gzipped, the way a static host sends it), the time
from the start of the page's load to its first screen on the canvas, in a fresh browser
(an empty profile: nothing cached, nothing compiled) for the site and for the single file,
and again in a browser that has the site cached; and the browser's CPU while the page waits
for a key (with the timers and animation frames the page asks for meanwhile). Goals: under
100 KB gzipped in all, under 120 ms to the first screen in a fresh browser, under 1% of a
core while waiting, with no periodic wake-up.

Run from the project root after ./web.sh --build-only:
  /usr/bin/python3 bench/web_measure.py [SITE_DIR [SINGLE_HTML]]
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

site = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-web/site")
single = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "build-web/single/korvanel.html")
LOADS = 15
FRESH_LOADS = 9
IDLE_SECONDS = 10
SETTLE_AFTER_LOAD = 40

print("== site size", site)
total = total_gz = 0
for name in sorted(os.listdir(site)):
    with open(os.path.join(site, name), "rb") as f:
        data = f.read()
    packed = len(gzip.compress(data, 9))
    total += len(data)
    total_gz += packed
    print(f"  {name:<16} {len(data):>8} bytes {packed:>8} gzipped")
print(f"  {'in all':<16} {total:>8} bytes {total_gz:>8} gzipped ({total_gz / 1024:.1f} KB; goal < 100 KB)")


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
finally:
    driver.quit()
    server.shutdown()
    shutil.rmtree(profile, ignore_errors=True)
