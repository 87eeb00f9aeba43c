#!/usr/bin/env python3
"""Every signal whose default action ends a process, sent to korvanel while the notice shows
in a terminal that speaks the kitty keyboard protocol: the signal still ends it, and the
terminal is given back first, its settings as before the run, the keyboard flags popped
before the alternate screen is left, the cursor shown and line wrap on again. A signal
ignored at start stays ignored: the run goes on, raw, until SIGTERM ends it. A stop gives the
terminal back the same way and a continue takes it again.
usage: terminal_signals_e2e.py KORVANEL ASSETS"""
import os, signal, sys, termios, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from terminal_pty import Run, drive

korvanel, assets = sys.argv[1], sys.argv[2]
# A terminal that answers: kitty's keyboard protocol, no pictures.
answers = b"\x1b[?0u\x1b[?62;22c"
args = ["--terminal", "--terminal-graphics", "text", "--dir", assets]
notice = b"An EGA or VGA adapter is required."

# The signals, by name, whose default action is to end the process (signal(7)).
names = ["SIGHUP", "SIGINT", "SIGQUIT", "SIGILL", "SIGTRAP", "SIGABRT", "SIGBUS", "SIGFPE",
         "SIGUSR1", "SIGSEGV", "SIGUSR2", "SIGPIPE", "SIGALRM", "SIGTERM", "SIGSTKFLT",
         "SIGXCPU", "SIGXFSZ", "SIGVTALRM", "SIGPROF", "SIGIO", "SIGPWR", "SIGSYS"]
cases = [(name, getattr(signal, name)) for name in names]
cases += [("SIGRTMIN+%d" % i, signal.SIGRTMIN + i)
          for i in range(signal.SIGRTMAX - signal.SIGRTMIN + 1)]

failures = []
sent = {}


def step(run):
    if run in sent or notice not in run.out:
        return
    if not run.raw():
        failures.append("%s: the terminal is not raw while the notice shows" % run.name)
    sent[run] = len(run.out)
    os.kill(run.pid, run.number)


def started(name, number, ignored=()):
    run = Run(korvanel, args, answers, ignored=ignored)
    run.name, run.number = name, number
    return run


# A few at a time, so that each is answered before its queries time out.
runs = {}
for at in range(0, len(cases), 8):
    batch = [started(name, number) for name, number in cases[at:at + 8]]
    if not drive(batch, step, 60):
        failures.append("runs still going after their signal: %s" %
                        " ".join(r.name for r in batch if not r.ended()))
    runs.update((r.name, r) for r in batch)

# The signal ignored at start: still running, still raw; SIGTERM then ends it.
ignored = started("SIGHUP ignored", signal.SIGHUP, ignored=(signal.SIGHUP,))
drive([ignored], step, 30, done=lambda: ignored in sent)
time.sleep(0.5)
if ignored.ended():
    failures.append("SIGHUP ignored at start ended the run")
elif not ignored.raw():
    failures.append("SIGHUP ignored at start gave the terminal back though the run goes on")
ignored.number = signal.SIGTERM
os.kill(ignored.pid, signal.SIGTERM)
drive([ignored], lambda r: None, 30)
runs["SIGHUP ignored, then SIGTERM"] = ignored
sent.setdefault(ignored, 0)

# A stop gives the terminal back, keyboard flags popped first, and a continue takes it again:
# raw keys, the alternate screen, the keyboard flags pushed again. SIGTERM then ends it.
stop = started("SIGTSTP, SIGCONT", signal.SIGTERM)
drive([stop], lambda r: None, 30, done=lambda: notice in stop.out)


def state(pid):
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0]


def until(what, seconds=30):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        stop.pump()
        if what():
            return True
        time.sleep(0.02)
    return False


stop_at = len(stop.out)
os.kill(stop.pid, signal.SIGTSTP)
if not until(lambda: state(stop.pid) == "T"):
    failures.append("SIGTSTP did not stop the run")
elif termios.tcgetattr(stop.slave) != stop.settings:
    failures.append("SIGTSTP: the terminal's settings are not back while it is stopped")
stop.pump()
stopped = bytes(stop.out[stop_at:])
if not (b"\x1b[<u" in stopped and b"\x1b[?1049l" in stopped and
        stopped.find(b"\x1b[<u") < stopped.find(b"\x1b[?1049l")):
    failures.append("SIGTSTP: the keyboard flags and the alternate screen are not given back in turn")
continue_at = len(stop.out)
os.kill(stop.pid, signal.SIGCONT)
if not until(lambda: stop.raw() and b"\x1b[>11u" in stop.out[continue_at:]):
    failures.append("SIGCONT: the terminal is not taken again")
elif b"\x1b[?1049h" not in stop.out[continue_at:]:
    failures.append("SIGCONT: the alternate screen is not entered again")
sent[stop] = len(stop.out)
os.kill(stop.pid, signal.SIGTERM)
drive([stop], lambda r: None, 30)
runs["SIGTSTP, SIGCONT, then SIGTERM"] = stop

for name, run in runs.items():
    if not run.ended():
        continue
    if not os.WIFSIGNALED(run.status) or os.WTERMSIG(run.status) != run.number:
        failures.append("%s: ended with status %#x, not by the signal" % (name, run.status))
    if termios.tcgetattr(run.slave) != run.settings:
        failures.append("%s: the terminal's settings are not back" % name)
    after = bytes(run.out[sent.get(run, 0):])
    for sequence, what in [(b"\x1b[<u", "the keyboard flags popped"),
                           (b"\x1b[?1049l", "the alternate screen left"),
                           (b"\x1b[?25h", "the cursor shown"), (b"\x1b[?7h", "line wrap on")]:
        if sequence not in after:
            failures.append("%s: not %s" % (name, what))
    if after.find(b"\x1b[<u") > after.find(b"\x1b[?1049l"):
        failures.append("%s: the keyboard flags popped after the alternate screen was left" % name)
for run in runs.values():
    run.close()

for failure in failures:
    print("FAIL:", failure)
if failures:
    sys.exit(1)
print("ok: the terminal is given back on each of %d signals, which still end the run" % len(cases))
