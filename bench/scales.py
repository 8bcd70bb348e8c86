#!/usr/bin/python3
"""What simbalanza-cli costs when it runs many scales, side by side in one run
with the floor (a bare C program that polls every 10 ms) and a blocking
pyserial responder on the same kind of pseudo-terminal pairs, and, when given,
an earlier simbalanza-cli. Prints a Markdown table of medians over the rounds.

Usage: scales.py --cli PATH --floor PATH [--earlier PATH] [--rounds N]
                 [--seconds S] [--idle-scales N] [--busy-scales N]
                 [--pyserial-scales N]
"""
import argparse
import os
import random
import resource
import selectors
import signal
import socket
import statistics
import subprocess
import sys
import termios
import time
import tty

RESPONDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "blocking_responder.py")
REQUEST = b"$\r"


def raw(fd):
    tty.setraw(fd)
    attrs = termios.tcgetattr(fd)
    attrs[6][termios.VMIN] = 1
    attrs[6][termios.VTIME] = 0
    termios.tcsetattr(fd, termios.TCSANOW, attrs)


class Host:
    """The host's end of one scale: a pseudo-terminal's side or a TCP socket."""

    def __init__(self, fd=None, sock=None, keep=()):
        self.fd, self.sock, self.keep = fd, sock, list(keep)

    def fileno(self):
        return self.sock.fileno() if self.sock else self.fd

    def send(self, data):
        if self.sock:
            self.sock.sendall(data)
        else:
            os.write(self.fd, data)

    def receive(self):
        return self.sock.recv(4096) if self.sock else os.read(self.fd, 4096)

    def close(self):
        if self.sock:
            self.sock.close()
        for fd in [self.fd] + self.keep:
            if fd is not None:
                os.close(fd)


class Scale:
    """One responder process and the host connected to it."""

    def __init__(self, command, pty_pair):
        self.host = None
        keep = []
        if pty_pair:
            master, slave = os.openpty()
            raw(slave)
            raw(master)
            # The bench keeps the far end open too, so the pair never hangs up.
            keep = [slave]
            command = [part.replace("{pts}", os.ttyname(slave)[len("/dev/"):]).replace("{path}", os.ttyname(slave))
                       for part in command]
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        self.started = time.perf_counter()
        line = self.process.stdout.readline().decode().strip()
        self.ready = time.perf_counter()
        if not line.startswith("ready"):
            self.stop()
            # Its own words went to /dev/null with hundreds of others: run it by hand.
            raise RuntimeError(f"did not start (try it by hand): {' '.join(command)}")
        where = line[len("ready"):].strip()
        if pty_pair:
            self.host = Host(fd=master, keep=keep)
        elif where.startswith("/dev/"):
            fd = os.open(where, os.O_RDWR | os.O_NOCTTY)
            raw(fd)
            self.host = Host(fd=fd)
        else:
            address, port = where.rsplit(":", 1)
            sock = socket.create_connection((address, int(port)))
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            self.host = Host(sock=sock)

    def pid(self):
        return self.process.pid

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        for pipe in (self.process.stdin, self.process.stdout):
            pipe.close()
        if self.host:
            self.host.close()
            self.host = None


def tasks(pid):
    try:
        return os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        return []


def cpu_ns(pid):
    """On-CPU time of every thread, from the scheduler's nanosecond counts."""
    total = 0
    for tid in tasks(pid):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total


def wakeups(pid):
    total = 0
    for tid in tasks(pid):
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total


def peak_rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM"):
                return int(line.split()[1]) / 1024
    return 0.0


def start_many(command, pty_pair, count):
    scales = []
    try:
        for _ in range(count):
            scales.append(Scale(command, pty_pair))
    except Exception:
        stop_all(scales)
        raise
    return scales


def stop_all(scales):
    for s in scales:
        s.stop()


def measure(scales, seconds, drive=None):
    """CPU (% of one core, all scales together) and wake-ups a second per scale
    over `seconds`, while `drive` (if any) keeps the hosts busy."""
    pids = [s.pid() for s in scales]
    cpu0, wake0, t0 = sum(map(cpu_ns, pids)), sum(map(wakeups, pids)), time.perf_counter()
    if drive:
        drive(scales, seconds)
    else:
        time.sleep(seconds)
    cpu1, wake1, t1 = sum(map(cpu_ns, pids)), sum(map(wakeups, pids)), time.perf_counter()
    span = t1 - t0
    return 100 * (cpu1 - cpu0) / 1e9 / span, (wake1 - wake0) / span / len(scales)


def drive_at(rate):
    """Each host sends a request `rate` times a second, spread over the period,
    and reads every reply; raises when a scale falls behind."""
    def drive(scales, seconds):
        period = 1.0 / rate
        selector = selectors.DefaultSelector()
        for i, s in enumerate(scales):
            selector.register(s.host, selectors.EVENT_READ, i)
        now = time.perf_counter()
        due = [now + period * i / len(scales) for i in range(len(scales))]
        sent, answered = [0] * len(scales), [0] * len(scales)
        end = now + seconds
        while True:
            now = time.perf_counter()
            if now >= end:
                break
            for i, s in enumerate(scales):
                if due[i] <= now:
                    s.host.send(REQUEST)
                    sent[i] += 1
                    due[i] += period
            for key, _ in selector.select(max(0.0, min(min(due), end) - time.perf_counter())):
                answered[key.data] += key.fileobj.receive().count(b"\r")
        selector.close()
        behind = sum(sent) - sum(answered)
        if behind > len(scales):
            raise RuntimeError(f"{behind} requests of {sum(sent)} unanswered")
    return drive


def exchange(host, selector):
    host.send(REQUEST)
    got = b""
    while not got.endswith(b"\r"):
        if not selector.select(2.0):
            raise RuntimeError("no reply within 2 s")
        got += host.receive()


def turnarounds(scale, count):
    selector = selectors.DefaultSelector()
    selector.register(scale.host, selectors.EVENT_READ)
    ms = []
    for _ in range(count):
        time.sleep(random.uniform(0, 0.020))
        t0 = time.perf_counter()
        exchange(scale.host, selector)
        ms.append(1000 * (time.perf_counter() - t0))
    selector.close()
    return ms


def back_to_back(scale, seconds):
    selector = selectors.DefaultSelector()
    selector.register(scale.host, selectors.EVENT_READ)
    done, t0 = 0, time.perf_counter()
    while time.perf_counter() - t0 < seconds:
        exchange(scale.host, selector)
        done += 1
    selector.close()
    return done / (time.perf_counter() - t0)


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(p * len(ordered)))]


class Figures:
    def __init__(self):
        self.values = {}

    def note(self, figure, column, value):
        self.values.setdefault((figure, column), []).append(value)

    def median(self, figure, column):
        v = self.values.get((figure, column))
        return statistics.median(v) if v else None


def one_round(args, figures, columns):
    idle_n, busy_n, py_n = args.idle_scales, args.busy_scales, args.pyserial_scales
    for column, (how, pty_pair) in columns.items():
        for mode in ("virtual", "tcp"):
            command = how(mode)
            n = py_n if column == "pyserial" else idle_n
            scales = start_many(command, pty_pair, n)
            try:
                time.sleep(1)
                cpu, wake = measure(scales, args.seconds)
            finally:
                stop_all(scales)
            figures.note(f"idle --{mode}: wake-ups/s per scale", column, wake)
            figures.note(f"idle --{mode}: % of a core per scale", column, cpu / n)
            figures.note(f"idle --{mode}: {idle_n} scales, % of a core", column, cpu / n * idle_n)

    for column, (how, pty_pair) in columns.items():
        command = how("virtual")
        n = py_n if column == "pyserial" else busy_n
        scales = start_many(command, pty_pair, n)
        try:
            time.sleep(1)
            cpu, wake = measure(scales, args.seconds, drive_at(10))
        finally:
            stop_all(scales)
        figures.note(f"{busy_n} scales at 10 req/s: % of a core", column, cpu / n * busy_n)
        figures.note("at 10 req/s: wake-ups per request", column, wake / 10)

    for column, (how, pty_pair) in columns.items():
        scale = Scale(how("pty"), True)
        try:
            time.sleep(0.2)
            ms = turnarounds(scale, args.exchanges)
            figures.note("request -> reply p50, ms", column, percentile(ms, 0.50))
            figures.note("request -> reply p99, ms", column, percentile(ms, 0.99))
            figures.note("back to back, exchanges/s", column, back_to_back(scale, 3))
            figures.note("peak RSS, MiB", column, peak_rss_mib(scale.pid()))
        finally:
            scale.stop()

    # Taken in turns, so that a busy moment of the machine falls on all of them alike.
    programs = {column: how for column, (how, _) in columns.items() if column.startswith("cli")}
    starts = {column: [] for column in programs}
    for _ in range(args.starts):
        for column, how in programs.items():
            s = Scale(how("virtual"), False)
            starts[column].append(1000 * (s.ready - s.started))
            s.stop()
    for column, ms in starts.items():
        figures.note("start-up to ready p50, ms", column, percentile(ms, 0.50))
        figures.note("start-up to ready p99, ms", column, percentile(ms, 0.99))


TARGETS = {
    "idle --virtual: wake-ups/s per scale": ("<= 1", lambda v, f: v <= 1),
    "idle --tcp: wake-ups/s per scale": ("<= 1", lambda v, f: v <= 1),
    "request -> reply p99, ms": ("< 2", lambda v, f: v < 2),
    "back to back, exchanges/s": (">= 2000", lambda v, f: v >= 2000),
}


def print_table(args, figures, columns):
    names = list(dict.fromkeys(name for name, _ in figures.values))
    TARGETS[f"idle --virtual: {args.idle_scales} scales, % of a core"] = ("< 2", lambda v, f: v < 2)
    TARGETS[f"idle --tcp: {args.idle_scales} scales, % of a core"] = ("< 2", lambda v, f: v < 2)
    TARGETS[f"{args.busy_scales} scales at 10 req/s: % of a core"] = ("< 15", lambda v, f: v < 15)
    TARGETS["request -> reply p50, ms"] = ("<= 2 x pyserial", lambda v, f: v <= 2 * f("pyserial"))
    if "cli earlier" in columns:
        TARGETS["start-up to ready p50, ms"] = ("no worse than earlier", lambda v, f: v <= 1.1 * f("cli earlier"))
        TARGETS["start-up to ready p99, ms"] = ("no worse than earlier", lambda v, f: v <= 1.1 * f("cli earlier"))
        TARGETS["peak RSS, MiB"] = ("no worse than earlier", lambda v, f: v <= 1.05 * f("cli earlier"))
    header = ["figure"] + list(columns) + ["cli / floor", "cli / pyserial", "target", "met"]
    print("| " + " | ".join(header) + " |")
    print("|" + "|".join("---" for _ in header) + "|")
    for name in names:
        value = {c: figures.median(name, c) for c in columns}
        cells = [name] + [f"{value[c]:.3g}" if value[c] is not None else "" for c in columns]
        for other in ("floor", "pyserial"):
            if value.get("cli") is not None and value.get(other):
                cells.append(f"{value['cli'] / value[other]:.2f}")
            else:
                cells.append("")
        target, check = TARGETS.get(name, ("", None))
        met = ""
        if check and value.get("cli") is not None:
            try:
                met = "ok" if check(value["cli"], lambda c: value[c]) else "MISSED"
            except TypeError:
                met = ""
        cells += [target, met]
        print("| " + " | ".join(cells) + " |")


def main():
    # Hundreds of scales: a pipe pair and a terminal or socket each.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--earlier", help="an earlier simbalanza-cli to measure beside it")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--idle-scales", type=int, default=200)
    parser.add_argument("--busy-scales", type=int, default=100)
    parser.add_argument("--pyserial-scales", type=int, default=20,
                        help="each is a Python process, so fewer; their figures are per scale")
    parser.add_argument("--exchanges", type=int, default=1000)
    parser.add_argument("--starts", type=int, default=100)
    args = parser.parse_args()

    def cli(program):
        def how(mode):
            if mode == "virtual":
                return [program, "--virtual"]
            if mode == "tcp":
                return [program, "--tcp", "0"]
            return [program, "--port", "{pts}"]
        return how

    def on_pty(command):
        # They have no TCP of their own; a poller's or a blocked reader's idle
        # cost is the same on any port, so the --tcp rows compare with this.
        return lambda mode: command

    columns = {"cli": (cli(args.cli), False)}
    if args.earlier:
        columns["cli earlier"] = (cli(args.earlier), False)
    columns["floor"] = (on_pty([args.floor, "{path}"]), True)
    columns["pyserial"] = (on_pty([sys.executable, RESPONDER, "{path}"]), True)
    # The command-line program makes its own pair under --virtual; on the
    # latency figures all four answer on a pair the bench makes.
    figures = Figures()
    for r in range(args.rounds):
        print(f"round {r + 1} of {args.rounds}", file=sys.stderr, flush=True)
        one_round(args, figures, columns)
    print(f"Medians of {args.rounds} rounds; {args.idle_scales} idle, {args.busy_scales} busy scales "
          f"(pyserial: {args.pyserial_scales}, figures per scale scaled up); load average "
          f"{os.getloadavg()[0]:.1f} on {os.cpu_count()} cores.")
    print()
    print_table(args, figures, columns)


if __name__ == "__main__":
    main()
