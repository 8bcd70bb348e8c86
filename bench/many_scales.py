#!/usr/bin/python3
"""Many scales in one process against one process per scale, side by side
in one run: simbalanza-cli --scales (one process, N scales on virtual pairs),
an event-driven C responder (bench/responder.c, one process per scale,
blocking on its own pseudo-terminal) and, when given, another simbalanza-cli
(an earlier revision's: one process per scale, --virtual). The hosts are
bench/hosts.c. CPU is the scheduler's per-thread time of the processes under
test (/proc/PID/task/*/schedstat), wake-ups their context switches. The
program and the C responders take turns, round after round, so that a change
in the machine's load falls on both; each figure is the median of its rounds.
Prints a Markdown table, with the machine's cores and load average beside it;
figures, never asserted.

Usage: many_scales.py --cli PATH --responder PATH --hosts PATH [--earlier PATH]
                      [--scales N] [--earlier-scales N] [--seconds S] [--rounds R]
"""
import argparse
import os
import resource
import selectors
import statistics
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


def load_average():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def one_process(cli, n, folder, tcp=False):
    path = os.path.join(folder, f"scales-{n}{'-tcp' if tcp else ''}.toml")
    where = 'tcp = "127.0.0.1:0"' if tcp else "virtual = true"
    with open(path, "w") as f:
        f.write(f'[[scale]]\nname = "s{{n}}"\ncount = {n}\n{where}\n')
    started = time.perf_counter()
    process = subprocess.Popen([cli, "--scales", path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    lines = read_lines(process, n + 1, 120)
    ready = time.perf_counter() - started
    prefix = "tcp:" if tcp else ""
    return Scales([process], [prefix + line.split()[2] for line in lines[:n]], ready)


def per_process(command, n, tcp=False):
    processes, ends = [], []
    started = time.perf_counter()
    for _ in range(n):
        processes.append(subprocess.Popen(command + (["--tcp"] if tcp else []), stdin=subprocess.PIPE,
                                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL))
    prefix = "tcp:" if tcp else ""
    for p in processes:
        ends.append(prefix + read_lines(p, 1, 60)[0].split()[1])
    return Scales(processes, ends, time.perf_counter() - started)


def median_of(rounds):
    """Each figure's median over the rounds' figures."""
    return {key: statistics.median(r[key] for r in rounds) for key in rounds[0]}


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
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    n, s, rounds = args.scales, args.seconds, args.rounds
    rows = []
    loads = [load_average()]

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

        driven = {"cli": [], "c": [], "earlier": []}
        for _ in range(rounds):
            driven["cli"].append(drive(args.hosts, many, 10, s / rounds))
            driven["c"].append(drive(args.hosts, responders, 10, s / rounds))
            if earlier:
                driven["earlier"].append(drive(args.hosts, earlier, 10, s / rounds))
            loads.append(load_average())
        figures = {kind: median_of(r) for kind, r in driven.items() if r}
        many.stop()
        responders.stop()
        if earlier:
            earlier.stop()

        def cell(kind, value):
            return value(figures[kind]) if kind in figures else ""

        ne = args.earlier_scales
        rows.append((f"{n} scales at 10 req/s: % of a core in all", f"{figures['cli']['cpu_percent']:.1f}",
                     f"{figures['c']['cpu_percent']:.1f}",
                     cell("earlier", lambda f: f"{f['cpu_percent'] * n / ne:.1f} (x{n // ne} of {ne})"), "< 35"))
        for key, label in (("p50_ms", "p50"), ("p99_ms", "p99")):
            rows.append((f"at 10 req/s: request -> reply {label}, ms", f"{figures['cli'][key]:.3f}",
                         f"{figures['c'][key]:.3f}", cell("earlier", lambda f, k=key: f"{f[k]:.3f}"),
                         "<= 1.2 x C" if label == "p50" else "< 1"))
        rows.append(("at 10 req/s: wake-ups per exchange",
                     f"{figures['cli']['wakeups'] / max(1, figures['cli']['exchanges']):.2f}",
                     f"{figures['c']['wakeups'] / max(1, figures['c']['exchanges']):.2f}",
                     cell("earlier", lambda f: f"{f['wakeups'] / max(1, f['exchanges']):.2f}"), ""))

        # One scale alone: paced, then back to back on its pair and over TCP,
        # each kind in turn in every round.
        kinds = {"cli": lambda tcp=False: one_process(args.cli, 1, folder, tcp),
                 "c": lambda tcp=False: per_process([args.responder], 1, tcp)}
        if args.earlier:
            kinds["earlier"] = lambda: per_process([args.earlier, "--virtual"], 1)
        alone = {kind: {"paced": [], "flat_out": [], "tcp": []} for kind in kinds}
        for _ in range(rounds):
            for kind, make in kinds.items():
                scale = make()
                time.sleep(0.5)
                paced = drive(args.hosts, scale, 200, s / 2 / rounds)
                paced["cpu_us"] = paced["cpu_percent"] / 100 * (s / 2 / rounds) / max(1, paced["exchanges"]) * 1e6
                alone[kind]["paced"].append(paced)
                flat_out = drive(args.hosts, scale, 0, s / 4 / rounds)
                flat_out["cpu_us"] = flat_out["cpu_percent"] / 100 * (s / 4 / rounds) / max(1, flat_out["exchanges"]) * 1e6
                alone[kind]["flat_out"].append(flat_out)
                scale.stop()
                if kind != "earlier":
                    scale = make(tcp=True)
                    time.sleep(0.5)
                    alone[kind]["tcp"].append(drive(args.hosts, scale, 0, s / 4 / rounds))
                    scale.stop()
            loads.append(load_average())
        alone = {kind: {way: median_of(r) for way, r in ways.items() if r} for kind, ways in alone.items()}

        def alone_row(label, way, value, target):
            rows.append((label, *(value(alone[k][way]) if k in alone and way in alone[k] else ""
                                  for k in ("cli", "c", "earlier")), target))

        alone_row("one scale: wake-ups per exchange", "paced", lambda p: f"{p['wakeups'] / max(1, p['exchanges']):.2f}",
                  "<= 1.2")
        alone_row("one scale: CPU per request, us", "paced", lambda p: f"{p['cpu_us']:.1f}", "<= 1.5 x C")
        alone_row("one scale: request -> reply p50, ms", "paced", lambda p: f"{p['p50_ms']:.3f}", "<= 1.2 x C")
        alone_row("one scale: back to back, exchanges/s", "flat_out", lambda b: f"{b['per_second']:.0f}", ">= 15000")
        # What the program itself spends of each: the rest of the time is the
        # system's, carrying the bytes and waking each side in turn.
        alone_row("one scale: back to back, CPU per exchange, us", "flat_out", lambda b: f"{b['cpu_us']:.1f}", "")
        alone_row("one scale over TCP: back to back, exchanges/s", "tcp", lambda b: f"{b['per_second']:.0f}", "")

    print(f"{os.cpu_count()} cores; load average (1 min) {min(loads):.1f} to {max(loads):.1f} over the run; "
          f"median of {rounds} rounds")
    print()
    print("| figure | cli --scales (one process) | C responder (a process each) | cli earlier (a process each) | target |")
    print("|---|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")


if __name__ == "__main__":
    main()
