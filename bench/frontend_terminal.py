#!/usr/bin/env python3
"""The terminal frontend on a pseudo-terminal: the CPU it uses while a page waits (the notice's
sleep and a graphics page's key wait), and the time from a key written to the terminal to the
last byte of the new frame read back. usage: frontend_terminal.py KORVANEL ASSETS [GRAPHICS]"""
import os, pty, select, sys, time

korvanel, assets = sys.argv[1], sys.argv[2]
graphics = sys.argv[3] if len(sys.argv) > 3 else "mosaic"
ticks = os.sysconf("SC_CLK_TCK")

pid, fd = pty.fork()
if pid == 0:
    os.environ["TERM"] = "xterm-256color"
    os.execv(korvanel, [korvanel, "--terminal", "--terminal-graphics", graphics, "--dir", assets])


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


def cpu_seconds():
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / ticks


def idle_percent(seconds):
    start_cpu, start = cpu_seconds(), time.monotonic()
    drain(seconds)
    return 100.0 * (cpu_seconds() - start_cpu) / (time.monotonic() - start)


drain(0.5)  # the queries go unanswered here; the notice is drawn after their timeout
notice = idle_percent(3.0)
os.write(fd, b"a")
drain(0.3)
page = idle_percent(3.0)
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
print("terminal (%s): idle CPU %.2f%% on the notice, %.2f%% on a graphics page; key to frame "
      "median %.2f ms, max %.2f ms over %d keys; exit %d" % (
          graphics, notice, page, latencies[len(latencies) // 2], latencies[-1], len(latencies),
          os.waitstatus_to_exitcode(status)))
