#!/usr/bin/env python3
"""The terminal frontend on a pseudo-terminal read slowly, so that every frame goes out a
little at a time: a burst of keys typed meanwhile, more than the PC's BIOS buffer holds,
still reaches the PC key by key. An 'a' leaves the notice; the type-ahead skip
then passes over twenty spaces and takes the 'x'; eleven keys answer waits 2 to 12, so the
run stops at the last wait and one more key ends it.
usage: terminal_typeahead_e2e.py KORVANEL ASSETS GRAPHICS"""
import os, pty, select, shutil, sys, tempfile, time

korvanel, assets, graphics = sys.argv[1], sys.argv[2], sys.argv[3]
shots = tempfile.mkdtemp()
pid, fd = pty.fork()
if pid == 0:
    os.environ["TERM"] = "xterm-256color"
    os.execv(korvanel, [korvanel, "--terminal", "--terminal-graphics", graphics, "--dir", assets,
                        "--shots", shots])


def fail(text):
    print("FAIL:", text)
    os.kill(pid, 9)
    shutil.rmtree(shots, ignore_errors=True)
    sys.exit(1)


def read_until(done, seconds, chunk=65536, pause=0.0):
    """Reads the terminal's output `chunk` bytes at a time until done() or the time is up."""
    end = time.monotonic() + seconds
    while not done():
        if time.monotonic() > end:
            return False
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            try:
                data = os.read(fd, chunk)
            except OSError:
                data = b""
            if not data:  # the terminal closed: nothing more comes
                while not done() and time.monotonic() < end:
                    time.sleep(0.1)
                return done()
            time.sleep(pause)
    return True


def shot(name):
    return lambda: os.path.exists(os.path.join(shots, name))


if not read_until(shot("01.png"), 120):
    fail("the notice never showed")
os.write(fd, b"a" + b" " * 20 + b"x" + b"bcdefghijkl")
# 1 KB every 20 ms: each graphics page takes a good while to go out.
if not read_until(shot("13.png"), 200, 1024, 0.02):
    fail("keys of the burst were lost: the last wait never began (shots: %s)" %
         " ".join(sorted(os.listdir(shots))))
read_until(lambda: False, 1.0)
if os.waitpid(pid, os.WNOHANG)[0] != 0:
    fail("the run ended before its last key")
os.write(fd, b"m")
ended = []
def finished():
    if not ended:
        got, status = os.waitpid(pid, os.WNOHANG)
        if got:
            ended.append(os.waitstatus_to_exitcode(status))
    return bool(ended)
if not read_until(finished, 120):
    fail("the last key did not end the run")
shutil.rmtree(shots, ignore_errors=True)
if ended[0] != 0:
    fail("exit code %d" % ended[0])
print("ok: every key of a burst typed while %s frames went out slowly reached the PC" % graphics)
