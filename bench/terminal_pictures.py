#!/usr/bin/env python3
"""What each wait's picture costs in the terminal, the terminal frontend measured from outside
on a pseudo-terminal that answers its queries as xterm (sixels, 6x13-pixel cells, images of at
most 1000x1000) or as kitty (its graphics protocol, 9x18-pixel cells) would: for every wait of
a full run, the bytes written from the key to the new page and the time from the key to the
last of them; then the sum. The title page over the notice is the full-screen change; wait 06
is the headline's move.
usage: terminal_pictures.py KORVANEL ASSETS xterm|kitty COLUMNS ROWS"""
import fcntl, os, pty, select, shutil, struct, sys, tempfile, termios, time

korvanel, assets, terminal = sys.argv[1], sys.argv[2], sys.argv[3]
columns, rows = int(sys.argv[4]), int(sys.argv[5])
cell = (6, 13) if terminal == "xterm" else (9, 18)
answers = (b"\x1bP>|XTerm(379)\x1b\\\x1b[?2;0;1000;1000S\x1b[?63;1;2;4;6;9;15;16;22;28c"
           if terminal == "xterm" else
           b"\x1b_Gi=31;OK\x1b\\\x1bP>|kitty(0.26.5)\x1b\\\x1b[6;18;9t\x1b[?62;c")
shots = tempfile.mkdtemp()

pid, fd = pty.fork()
if pid == 0:
    os.environ["TERM"] = "xterm-256color"
    os.environ.pop("TMUX", None)
    os.execv(korvanel, [korvanel, "--terminal", "--terminal-graphics",
                        "sixel" if terminal == "xterm" else "kitty", "--dir", assets,
                        "--shots", shots])
fcntl.ioctl(fd, termios.TIOCSWINSZ,
            struct.pack("HHHH", rows, columns, columns * cell[0], rows * cell[1]))

out = bytearray()
last = None  # when the last byte came


def read(seconds):
    """Reads what comes within `seconds`."""
    global last
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], 0.02)
        if not ready:
            continue
        try:
            data = os.read(fd, 1 << 20)
        except OSError:
            break
        if not data:
            break
        out.extend(data)
        last = time.monotonic()


def until(path):
    """Reads until the run has written `path` (60 s at most), then what follows at once."""
    end = time.monotonic() + 60
    while not os.path.exists(path) and time.monotonic() < end:
        read(0.02)
    read(0.3)


while b"\x1b[c" not in out:
    read(0.05)
os.write(fd, answers)
until(os.path.join(shots, "01.png"))
print("%s at %dx%d cells of %dx%d pixels:" % (terminal, columns, rows, cell[0], cell[1]))
total = 0
for n in range(2, 15):
    name = "end.png" if n == 14 else "%02d.png" % n
    before, sent = len(out), time.monotonic()
    os.write(fd, b"a")
    until(os.path.join(shots, name))
    size = len(out) - before
    total += size
    print("  wait %s: %7d bytes, %6.2f ms" % (name[:-4], size, (last - sent) * 1000.0))
_, status = os.waitpid(pid, 0)
shutil.rmtree(shots)
print("  all: %d bytes; exit %d" % (total, os.waitstatus_to_exitcode(status)))
