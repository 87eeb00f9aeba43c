"""korvanel on a pseudo-terminal of its own, for the end-to-end runs: the test holds both
ends, so it can read everything korvanel writes, answer the terminal queries as a terminal
would, and read the terminal's settings at any time."""
import os, resource, select, signal, termios, time, fcntl, struct


class Run:
    """One korvanel run in the terminal, started as a shell starts a program: a session
    leader of its own holds the terminal (when it ends the terminal is hung up, and what was
    not read yet is lost) and korvanel runs in the foreground. `answers` are written as the
    terminal's answer to the queries once korvanel has asked them (b"" for a terminal that
    answers nothing); `ignored` are signals the run starts with ignored, every other one at
    its default."""

    def __init__(self, korvanel, args, answers=b"", ignored=(), size=(25, 80)):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", size[0], size[1], 0, 0))
        self.settings = termios.tcgetattr(self.slave)
        self.answers = answers
        self.out = bytearray()
        self.status = None
        news, tell = os.pipe()
        self.leader = os.fork()
        if self.leader == 0:
            try:
                os.close(news)
                os.setsid()
                fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(self.slave, fd)
                signal.signal(signal.SIGTTOU, signal.SIG_IGN)
                child = os.fork()
                if child == 0:
                    os.setpgid(0, 0)
                    os.tcsetpgrp(0, os.getpgrp())
                    self._exec(korvanel, args, ignored)
                os.write(tell, struct.pack("i", child))
                _, status = os.waitpid(child, 0)
                os.write(tell, struct.pack("i", status))
                time.sleep(600)
            finally:
                os._exit(127)
        os.close(tell)
        self.news = news
        self.pid = struct.unpack("i", os.read(news, 4))[0]
        os.set_blocking(self.master, False)
        os.set_blocking(self.news, False)

    @staticmethod
    def _exec(korvanel, args, ignored):
        try:
            for number in range(1, signal.NSIG):
                try:
                    signal.signal(number, signal.SIG_IGN if number in ignored else signal.SIG_DFL)
                except (OSError, ValueError):
                    pass
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
            env = dict(os.environ, TERM="xterm-256color")
            env.pop("TMUX", None)
            # The sanitizers' own handlers for faults would report and exit; here the
            # signals' own ends are under test.
            env["ASAN_OPTIONS"] = ":".join(
                filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0", "handle_segv=0",
                              "handle_sigbus=0", "handle_sigfpe=0"]))
            os.execve(korvanel, [korvanel] + list(args), env)
        finally:
            os._exit(127)

    def pump(self):
        """Reads what is there; answers the queries once they are all out."""
        while True:
            try:
                data = os.read(self.master, 65536)
            except (BlockingIOError, OSError):
                break
            if not data:
                break
            self.out += data
        if self.answers and b"\x1b[c" in self.out:
            os.write(self.master, self.answers)
            self.answers = b""

    def ended(self):
        if self.status is None:
            try:
                self.status = struct.unpack("i", os.read(self.news, 4))[0]
            except BlockingIOError:
                pass
        return self.status is not None

    def raw(self):
        return not (termios.tcgetattr(self.slave)[3] & termios.ICANON)

    def close(self):
        if not self.ended():
            os.kill(self.pid, signal.SIGKILL)
        os.kill(self.leader, signal.SIGKILL)
        os.waitpid(self.leader, 0)
        for fd in (self.master, self.slave, self.news):
            os.close(fd)


def drive(runs, step, seconds, done=None):
    """Reads all runs as output comes and calls step(run) after each read, until every run
    has ended (or done() holds) or the time is up; returns whether they all ended."""
    end = time.monotonic() + seconds
    while time.monotonic() < end and not (done and done()):
        live = [r for r in runs if not r.ended()]
        if not live:
            break
        select.select([r.master for r in live], [], [], 0.05)
        for r in live:
            r.pump()
            step(r)
    for r in runs:
        r.pump()
    return all(r.ended() for r in runs)
