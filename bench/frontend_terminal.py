#!/usr/bin/env python3
"""The terminal frontend on a pseudo-terminal of 80x25, measured from outside:
- while a page waits (the notice's sleep, then a graphics page's key wait): the CPU it uses
  (from /proc/PID/schedstat, in nanoseconds) and how often it wakes up, as the scheduler's
  count of times it ran and as its voluntary context switches, both per second;
- key to frame: from the byte written into the pseudo-terminal to the last byte of the new
  frame read back, median and maximum over eleven keys.
usage: frontend_terminal.py KORVANEL ASSETS [GRAPHICS [SECONDS]]"""
import fcntl, os, pty, select, struct, sys, termios, time

korvanel, assets = sys.argv[1], sys.argv[2]
graphics = sys.argv[3] if len(sys.argv) > 3 else "mosaic"
seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 5.0

pid, fd = pty.fork()
if pid == 0:
    os.environ["TERM"] = "xterm-256color"
    os.environ.pop("TMUX", None)
    os.execv(korvanel, [korvanel, "--terminal", "--terminal-graphics", graphics, "--dir", assets])
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))


def drain(quiet):
    """Reads until nothing comes for `quiet` seconds; returns when the last byte came."""
    last = None
    while True:
        ready, _, _ = select.select([fd], [], [], quiet)
        if not ready:
            return last
        try:
            data = os.read(fd, 65536)
        except OSError:
            return last
        if not data:
            return last
        last = time.monotonic()


def sample():
    """CPU nanoseconds, times run on a CPU, voluntary context switches."""
    with open("/proc/%d/schedstat" % pid) as f:
        cpu_ns, _, runs = (int(v) for v in f.read().split())
    with open("/proc/%d/status" % pid) as f:
        switches = next(int(line.split()[1]) for line in f
                        if line.startswith("voluntary_ctxt_switches"))
    return cpu_ns, runs, switches


def idle(what):
    """What the process costs while it waits, over `seconds`."""
    before, start = sample(), time.monotonic()
    drain(seconds)
    after, elapsed = sample(), time.monotonic() - start
    cpu = 100.0 * (after[0] - before[0]) / 1e9 / elapsed
    return "%s: CPU %.3f%%, %.1f wake-ups/s (%.1f voluntary switches/s)" % (
        what, cpu, (after[1] - before[1]) / elapsed, (after[2] - before[2]) / elapsed)


drain(0.5)  # the queries go unanswered here; the notice is drawn after their timeout
notice = idle("notice's sleep")
os.write(fd, b"a")
drain(0.3)
page = idle("graphics page's key wait")
latencies = []
for _ in range(11):
    sent = time.monotonic()
    os.write(fd, b"a")
    last = drain(0.2)
    if last is not None:
        latencies.append((last - sent) * 1000.0)
os.write(fd, b"a")
drain(0.3)
_, status = os.waitpid(pid, 0)
latencies.sort()
print("terminal (%s), idle over %.0f s: %s; %s\n  key to frame: median %.2f ms, max %.2f ms over "
      "%d keys; exit %d" % (graphics, seconds, notice, page, latencies[len(latencies) // 2],
                            latencies[-1], len(latencies), os.waitstatus_to_exitcode(status)))
