#!/usr/bin/python3
"""Many scales in one process against one process per scale, side by side
in one run: simbalanza-cli --scales (one process, N scales on virtual pairs),
an event-driven C responder (bench/responder.c, one process per scale,
blocking on its own pseudo-terminal) and, when given, another simbalanza-cli
(an earlier revision's: one process per scale, --virtual). The hosts are
bench/hosts.c. CPU is the scheduler's per-thread time of the processes under
test (/proc/PID/task/*/schedstat), wake-ups their context switches. Prints a
Markdown table; figures, never asserted.

Usage: many_scales.py --cli PATH --responder PATH --hosts PATH [--earlier PATH]
                      [--scales N] [--earlier-scales N] [--seconds S]
"""
import argparse
import os
import resource
import selectors
import subprocess
import tempfile
import time


def read_lines(process, count, timeout):
    """`count` lines of its stdout within `timeout`."""
    selector = selectors.DefaultSelector()
    selector.register(process.stdout, selectors.EVENT_READ)
    pending, lines = b"", []
    deadline = time.monotonic() + timeout
    while len(lines) < count:
        left = deadline - time.monotonic()
        if left <= 0 or not selector.select(left):
            raise RuntimeError(f"only {len(lines)} of {count} lines came")
        chunk = os.read(process.stdout.fileno(), 1 << 16)
        if not chunk:
            raise RuntimeError("it ended")
        pending += chunk
        *whole, pending = pending.split(b"\n")
        lines += [line.decode() for line in whole]
    selector.close()
    return lines


def tasks(pid):
    return [f"/proc/{pid}/task/{t}" for t in os.listdir(f"/proc/{pid}/task")]


def cpu_ns(pids):
    total = 0
    for pid in pids:
        for task in tasks(pid):
            with open(f"{task}/schedstat") as f:
                total += int(f.read().split()[0])
    return total


def switches(pids):
    total = 0
    for pid in pids:
        for task in tasks(pid):
            with open(f"{task}/status") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
    return total


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS"):
                return int(line.split()[1])
    return 0


class Scales:
    """A set of scales under test: their processes and their hosts' ends."""

    def __init__(self, processes, ends, ready_s):
        self.processes, self.ends, self.ready_s = processes, ends, ready_s

    @property
    def pids(self):
        return [p.pid for p in self.processes]

    def stop(self):
        for p in self.processes:
            p.terminate()
        for p in self.processes:
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()


def one_process(cli, n, folder):
    path = os.path.join(folder, f"scales-{n}.toml")
    with open(path, "w") as f:
        f.write(f'[[scale]]\nname = "s{{n}}"\ncount = {n}\nvirtual = true\n')
    started = time.perf_counter()
    process = subprocess.Popen([cli, "--scales", path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    lines = read_lines(process, n + 1, 120)
    ready = time.perf_counter() - started
    return Scales([process], [line.split()[2] for line in lines[:n]], ready)


def per_process(command, n):
    processes, ends = [], []
    started = time.perf_counter()
    for _ in range(n):
        processes.append(subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                          stderr=subprocess.DEVNULL))
    for p in processes:
        ends.append(read_lines(p, 1, 60)[0].split()[1])
    return Scales(processes, ends, time.perf_counter() - started)


def drive(hosts, scales, rate, seconds):
    """The hosts' figures and the scales' CPU (% of a core) and wake-ups over the run."""
    cpu, woke = cpu_ns(scales.pids), switches(scales.pids)
    started = time.perf_counter()
    out = subprocess.run([hosts, str(rate), str(seconds), *scales.ends], capture_output=True, text=True,
                         check=True).stdout.split()
    elapsed = time.perf_counter() - started
    figures = dict(zip(out[0::2], (float(v) for v in out[1::2])))
    figures["cpu_percent"] = (cpu_ns(scales.pids) - cpu) / 1e9 / elapsed * 100
    figures["wakeups"] = switches(scales.pids) - woke
    return figures


def idle(scales, seconds):
    woke = switches(scales.pids)
    time.sleep(seconds)
    return (switches(scales.pids) - woke) / seconds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--responder", required=True)
    parser.add_argument("--hosts", required=True)
    parser.add_argument("--earlier")
    parser.add_argument("--scales", type=int, default=1000)
    parser.add_argument("--earlier-scales", type=int, default=100)
    parser.add_argument("--seconds", type=float, default=20)
    args = parser.parse_args()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    n, s = args.scales, args.seconds
    rows = []

    with tempfile.TemporaryDirectory() as folder:
        # The program's cost beyond one scale.
        single = one_process(args.cli, 1, folder)
        time.sleep(1)
        base_rss = rss_kib(single.pids[0])
        many = one_process(args.cli, n, folder)
        time.sleep(1)
        rows.append((f"{n} scales: all ready, s", f"{many.ready_s:.3f}", "", "", "< 1"))
        rows.append((f"{n} scales idle: wake-ups/s in all", f"{idle(many, 5):.1f}", "", "", "0"))
        per_scale = (rss_kib(many.pids[0]) - base_rss) / (n - 1)
        rows.append(("RSS per scale beyond one, KiB", f"{per_scale:.1f}", "", "", "< 40"))
        responders = per_process([args.responder], n)
        earlier = per_process([args.earlier, "--virtual"], args.earlier_scales) if args.earlier else None
        rows.append((f"{n} scales idle: wake-ups/s (C: one process each)", "", f"{idle(responders, 5):.1f}", "", ""))

        loads = {"cli": drive(args.hosts, many, 10, s), "c": drive(args.hosts, responders, 10, s)}
        if earlier:
            loads["earlier"] = drive(args.hosts, earlier, 10, s)
        many.stop()
        responders.stop()
        if earlier:
            earlier.stop()

        def cell(kind, value):
            return value(loads[kind]) if kind in loads else ""

        ne = args.earlier_scales
        rows.append((f"{n} scales at 10 req/s: % of a core in all", f"{loads['cli']['cpu_percent']:.1f}",
                     f"{loads['c']['cpu_percent']:.1f}",
                     cell("earlier", lambda f: f"{f['cpu_percent'] * n / ne:.1f} (x{n // ne} of {ne})"), "< 35"))
        for key, label in (("p50_ms", "p50"), ("p99_ms", "p99")):
            rows.append((f"at 10 req/s: request -> reply {label}, ms", f"{loads['cli'][key]:.3f}",
                         f"{loads['c'][key]:.3f}", cell("earlier", lambda f, k=key: f"{f[k]:.3f}"),
                         "<= 1.2 x C" if label == "p50" else "< 1"))
        rows.append(("at 10 req/s: wake-ups per exchange",
                     f"{loads['cli']['wakeups'] / max(1, loads['cli']['exchanges']):.2f}",
                     f"{loads['c']['wakeups'] / max(1, loads['c']['exchanges']):.2f}",
                     cell("earlier", lambda f: f"{f['wakeups'] / max(1, f['exchanges']):.2f}"), ""))

        # One scale alone: paced, then back to back.
        kinds = {"cli": lambda: one_process(args.cli, 1, folder), "c": lambda: per_process([args.responder], 1)}
        if args.earlier:
            kinds["earlier"] = lambda: per_process([args.earlier, "--virtual"], 1)
        alone = {}
        for kind, make in kinds.items():
            scale = make()
            time.sleep(0.5)
            paced = drive(args.hosts, scale, 200, s / 2)
            flat_out = drive(args.hosts, scale, 0, s / 4)
            scale.stop()
            alone[kind] = (paced, flat_out)

        def alone_row(label, value, target):
            rows.append((label, *(value(*alone[k]) if k in alone else "" for k in ("cli", "c", "earlier")), target))

        alone_row("one scale: wake-ups per exchange", lambda p, b: f"{p['wakeups'] / max(1, p['exchanges']):.2f}",
                  "<= 1.2")
        alone_row("one scale: CPU per request, us",
                  lambda p, b: f"{p['cpu_percent'] / 100 * (s / 2) / max(1, p['exchanges']) * 1e6:.1f}",
                  "<= 1.5 x C")
        alone_row("one scale: request -> reply p50, ms", lambda p, b: f"{p['p50_ms']:.3f}", "<= 1.2 x C")
        alone_row("one scale: back to back, exchanges/s", lambda p, b: f"{b['per_second']:.0f}", ">= 15000")

    print("| figure | cli --scales (one process) | C responder (a process each) | cli earlier (a process each) | target |")
    print("|---|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")


if __name__ == "__main__":
    main()
