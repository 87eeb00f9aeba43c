#!/usr/bin/env python3
"""Pictures forced on a terminal with --terminal-graphics sixel or kitty: when the terminal
never answered that it shows them and a picture went out, one line on standard error once
the terminal has been given back (after it left the alternate screen) says they may not have
shown; when it answered, when no picture went out, or with cells, nothing is said.
usage: terminal_unanswered_e2e.py KORVANEL ASSETS"""
import os, sys, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from terminal_pty import Run, drive

korvanel, assets = sys.argv[1], sys.argv[2]
attributes = b"\x1b[?62;22c"
cases = [
    # what, graphics, the terminal's answers, keys, the line said
    ("sixel, never answered", "sixel", b"", 13, b"shows sixel pictures"),
    ("kitty, never answered", "kitty", b"", 13, b"kitty graphics query"),
    ("sixel, never answered, ESC on the notice", "sixel", b"", 0, None),
    ("sixel, answered", "sixel", b"\x1b[?62;4;22c", 13, None),
    ("kitty, answered", "kitty", b"\x1b_Gi=31;OK\x1b\\" + attributes, 13, None),
    ("mosaic, never answered", "mosaic", b"", 13, None),
]
runs = []
for what, graphics, answers, keys, line in cases:
    run = Run(korvanel, ["--terminal", "--terminal-graphics", graphics, "--dir", assets], answers)
    run.what, run.keys, run.line = what, keys, line
    run.quiet_since, run.seen = time.monotonic(), 0
    runs.append(run)


def step(run):
    """A key once the output has been quiet for a moment: ESC, or the run's keys one by one."""
    now = time.monotonic()
    if len(run.out) != run.seen:
        run.seen, run.quiet_since = len(run.out), now
        return
    if b"An EGA or VGA adapter" not in run.out or now - run.quiet_since < 0.3:
        return
    if run.keys == 0:
        os.write(run.master, b"\x1b")
        run.keys = -1
    elif run.keys > 0:
        os.write(run.master, b"a")
        run.keys -= 1
    run.quiet_since = now


failures = []
if not drive(runs, step, 240):
    failures.append("runs that did not end: %s" % ", ".join(r.what for r in runs if not r.ended()))
for run in runs:
    if not run.ended():
        continue
    if not os.WIFEXITED(run.status) or os.WEXITSTATUS(run.status) != 0:
        failures.append("%s: ended with status %#x" % (run.what, run.status))
    out = bytes(run.out)
    left = out.rfind(b"\x1b[?1049l")
    after = [l for l in out[left + 8:].split(b"\r\n") if l] if left >= 0 else []
    if run.line is None:
        if b"may not have shown" in out:
            failures.append("%s: said %r" % (run.what, out[out.find(b"may not") - 100:]))
    elif len(after) != 1 or run.line not in after[0] or not after[0].startswith(b"korvanel: "):
        failures.append("%s: not the one line after the terminal was given back: %r" %
                        (run.what, out[left:] if left >= 0 else out[-200:]))
for run in runs:
    run.close()

for failure in failures:
    print("FAIL:", failure)
if failures:
    sys.exit(1)
print("ok: forced pictures the terminal never confirmed are named once it is given back")
