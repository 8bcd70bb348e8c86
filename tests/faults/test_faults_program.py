"""Each fault as a host sees it: pyserial on --virtual, a socket on --tcp.

Every wait is bounded; random faults run under a fixed --seed, so their
counts are the same on every run and the bounds only guard the sampling.
"""

import json
import os
import re
import selectors
import socket
import statistics
import subprocess
import tempfile
import time
import urllib.error
import urllib.request
from pathlib import Path

import pytest
import serial

PROGRAM = os.environ.get("SIMBALANZA_CLI", "")
if not Path(PROGRAM).is_file():
    pytest.skip("simbalanza-cli is not built", allow_module_level=True)

START_TIMEOUT = 10
ANSWER_TIMEOUT = 5


class Program:
    """simbalanza-cli as a child: its ready line, stdin commands, stderr kept."""

    stop_timeout = 5

    def __init__(self, *args, start_timeout=START_TIMEOUT):
        self.process = subprocess.Popen([PROGRAM, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.process.stdout, selectors.EVENT_READ)
        self.ready = self.line(start_timeout).split()
        assert self.ready and self.ready[0] == "ready", self.ready
        self.where = self.ready[1]

    def word_after(self, word):
        return self.ready[self.ready.index(word) + 1] if word in self.ready else None

    def line(self, timeout=ANSWER_TIMEOUT):
        if not self.selector.select(timeout=timeout):
            return ""
        return self.process.stdout.readline().rstrip("\n")

    def command(self, text):
        self.process.stdin.write(text + "\n")
        self.process.stdin.flush()
        answer = self.line()
        assert answer.startswith("ok"), f"{text!r}: {answer!r}"
        return answer

    def status(self):
        return dict(word.split("=", 1) for word in self.command("status").split()[1:] if "=" in word)

    def wait_for_requests(self, count, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if int(self.status()["requests"]) >= count:
                return
            time.sleep(0.02)
        pytest.fail(f"the program didn't read {count} requests in {timeout} s")

    def stop(self):
        """Ends it; its stderr."""
        self.process.stdin.close()
        self.process.terminate()
        try:
            self.process.wait(timeout=self.stop_timeout)
        finally:
            self.process.kill()
        return self.process.stderr.read()

    def fetch(self, method, path, body=None):
        """The control interface's answer: its status and its bytes."""
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(f"http://{self.word_after('control')}{path}", data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=5) as answer:
                return answer.status, answer.read()
        except urllib.error.HTTPError as refused:
            return refused.code, refused.read()

    def call(self, method, path, body=None):
        status, text = self.fetch(method, path, body)
        return status, json.loads(text)


@pytest.fixture
def link_path():
    with tempfile.TemporaryDirectory() as folder:
        yield str(Path(folder) / "scale")


@pytest.fixture
def program(request):
    started = []

    def start(*args):
        started.append(Program(*args))
        return started[-1]

    yield start
    for p in started:
        if p.process.poll() is None:
            p.stop()


def open_host(path, timeout=2.0):
    return serial.Serial(path, 9600, timeout=timeout)


def connect(address, timeout=2.0):
    host, port = address.rsplit(":", 1)
    return socket.create_connection((host, int(port)), timeout=timeout)


def read_until(sock, end, timeout=2.0):
    """What came until `end`, the far end's close or `timeout`."""
    sock.settimeout(timeout)
    data = b""
    while not data.endswith(end):
        try:
            chunk = sock.recv(64)
        except TimeoutError:
            break
        if not chunk:
            break
        data += chunk
    return data


class SocketHost:
    """A --tcp host with the few calls of pyserial's that the tests use."""

    def __init__(self, address):
        self.sock = connect(address)

    def write(self, data):
        self.sock.sendall(data)

    def readline(self):
        return read_until(self.sock, b"\n")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.sock.close()


@pytest.mark.parametrize("transport", ["virtual", "tcp"])
def test_delay_and_jitter_spread_every_reply_over_their_range(program, link_path, transport):
    args = ["--virtual", link_path] if transport == "virtual" else ["--tcp", "0"]
    scale = program(*args, "--protocol", "sics", "--seed", "11")
    scale.command("delay 40 30")
    waits = []
    with open_host(link_path) if transport == "virtual" else SocketHost(scale.where) as host:
        for _ in range(40):
            sent = time.monotonic()
            host.write(b"S\r\n")
            assert host.readline() == b"S S      0.000 kg\r\n"
            waits.append((time.monotonic() - sent) * 1000)
    # Never before its time; the upper side allows for a busy machine.
    assert min(waits) >= 39, waits
    assert statistics.median(waits) < 40 + 15 + 30, waits
    # Uniform over 0..30 ms: the middle half spans about 15 ms, whatever the machine adds to each.
    q1, _, q3 = statistics.quantiles(waits, n=4)
    assert 7 <= q3 - q1 <= 30, waits


def paced_arrivals(host, request, size):
    """When the request went and when each byte of the answer came."""
    sent = time.monotonic()
    host.write(request)
    arrivals, data = [], b""
    while len(data) < size and time.monotonic() < sent + 3:
        chunk = host.read(1)
        if chunk:
            arrivals.append(time.monotonic())
            data += chunk
    return sent, arrivals, data


def test_a_paced_reply_at_9600_takes_8_ms_a_byte_a_millisecond(program, link_path):
    scale = program("--virtual", link_path, "--weight", "1.234")
    scale.command("pace on")
    gaps = []
    with open_host(link_path, timeout=0.5) as host:
        for _ in range(5):
            sent, arrivals, data = paced_arrivals(host, b"$\r", 8)
            assert data == b"001.234\r"
            # 8 bytes of 10 bits: the last leaves 8.3 ms after the request came, always.
            assert (arrivals[-1] - sent) * 1000 >= 8 * 10 / 9.6 * 0.98
            gaps += [(b - a) * 1000 for a, b in zip(arrivals, arrivals[1:])]
    # About 1.04 ms apart. A busy machine that wakes a millisecond late sends the
    # bytes owed by then together: the gaps of five replies, so that one such stall can't decide.
    assert 0.5 <= statistics.median(gaps) <= 2.1, gaps


@pytest.mark.parametrize("line, bits", [("1200,8N1", 10), ("1200,7E1", 10), ("1200,7E2", 11), ("1200,8E1", 11),
                                        ("1200,8E2", 12)])
def test_a_paced_reply_takes_the_bits_of_its_framing_a_byte(program, link_path, line, bits):
    scale = program("--virtual", link_path, "--protocol", "sics", "--line", line)
    scale.command("pace on")
    reply = b"S S      0.000 kg\r\n"
    with open_host(link_path, timeout=0.5) as host:
        _, arrivals, data = paced_arrivals(host, b"S\r\n", len(reply))
    assert data == reply
    # A slow line, so that one bit more or less a character shows: 8.3 ms a byte for 10 bits at 1200.
    # The bytes keep their times however late one wakes: a busy machine's stall makes one gap long and
    # the next short, which moves the gaps' median but not the slope through every pair of arrivals.
    character_ms = bits / 1.2
    gaps = [(b - a) * 1000 for a, b in zip(arrivals, arrivals[1:])]
    slopes = [(arrivals[j] - arrivals[i]) * 1000 / (j - i)
              for i in range(len(arrivals)) for j in range(i + 1, len(arrivals))]
    assert abs(statistics.median(slopes) - character_ms) <= 0.04 * character_ms, (character_ms, gaps)


def test_drop_withholds_its_share_of_a_few_hundred_replies(program, link_path):
    scale = program("--virtual", link_path, "--protocol", "sics", "--seed", "5", "--set", "drop=0.3")
    requests = 300
    with open_host(link_path, timeout=0.5) as host:
        for _ in range(requests // 10):
            host.write(b"S\r\n" * 10)
            time.sleep(0.005)
        scale.wait_for_requests(requests)
        time.sleep(0.2)
        replies = host.read(host.in_waiting or 1).count(b"\r\n")
        while host.in_waiting:
            replies += host.read(host.in_waiting).count(b"\r\n")
    assert int(scale.status()["replies"]) == replies
    # 30 % of 300 is 90, with a standard deviation of about 8.
    assert 60 <= requests - replies <= 120, requests - replies


def test_drop_next_withholds_exactly_that_many_and_never_sends_them_later(program, link_path):
    scale = program("--virtual", link_path, "--protocol", "sics")
    scale.command("drop next 3")
    with open_host(link_path, timeout=0.3) as host:
        got = []
        for _ in range(5):
            host.write(b"S\r\n")
            got.append(host.readline())
        host.timeout = 0.5
        assert host.read(64) == b""
    assert got == [b""] * 3 + [b"S S      0.000 kg\r\n"] * 2


def toledo_frames(data):
    start = data.index(b"\x02")
    data = data[start:]
    return [data[i:i + 18] for i in range(0, len(data) - 17, 18)]


@pytest.mark.parametrize("garble, every_frame_checks", [(0, True), (1, False)])
def test_a_garbled_toledo_frame_fails_its_checksum(program, link_path, garble, every_frame_checks):
    program("--virtual", link_path, "--protocol", "toledo", "--seed", "9", "--set", f"garble={garble}",
            "--set", "toledo-interval-ms=20")
    with open_host(link_path, timeout=0.5) as host:
        host.reset_input_buffer()
        time.sleep(0.5)
        frames = toledo_frames(host.read(host.in_waiting))
    assert len(frames) >= 5
    checks = [sum(frame) & 0x7F == 0 for frame in frames]
    assert all(checks) if every_frame_checks else not any(checks)


def test_truncate_cuts_every_reply_short(program, link_path):
    scale = program("--virtual", link_path, "--protocol", "sics", "--seed", "2", "--set", "truncate=1", "--log")
    with open_host(link_path, timeout=0.3) as host:
        for _ in range(10):
            host.write(b"S\r\n")
            cut = host.read(64)
            assert 1 <= len(cut) < 19 and b"S S      0.000 kg\r\n".startswith(cut), cut
    assert "cut after" in scale.stop()


def test_garbage_reaches_the_host_at_once(program, link_path):
    scale = program("--virtual", link_path)
    with open_host(link_path, timeout=1) as host:
        scale.command("garbage 32")
        assert len(host.read(32)) == 32


def test_unplug_hangs_up_the_host_and_the_same_path_comes_back(program, link_path):
    scale = program("--virtual", link_path, "--weight", "2.000")
    host = open_host(link_path, timeout=1)
    host.write(b"$\r")
    assert host.read_until(b"\r") == b"002.000\r"
    scale.command("unplug 1.0")
    with pytest.raises(serial.SerialException):
        host.write(b"$\r")
        host.read(1)
        host.read(1)
    host.close()
    assert not Path(link_path).exists()
    deadline = time.monotonic() + 5
    while not Path(link_path).exists() and time.monotonic() < deadline:
        time.sleep(0.05)
    with open_host(link_path, timeout=2) as host:
        host.write(b"$\r")
        assert host.read_until(b"\r") == b"002.000\r"
    events = scale.stop()
    assert "unplugged for 1 s" in events and "plugged: " in events


def test_unplug_on_tcp_disconnects_and_refuses_until_plugged(program):
    scale = program("--tcp", "0", "--weight", "3.000")
    host = connect(scale.where)
    host.sendall(b"$\r")
    assert read_until(host, b"\r") == b"003.000\r"
    scale.command("unplug")
    assert read_until(host, b"\r", timeout=2) == b""  # the far end closed
    host.close()
    with pytest.raises(ConnectionRefusedError):
        connect(scale.where).close()
    scale.command("plug")
    with connect(scale.where) as host:
        host.sendall(b"$\r")
        assert read_until(host, b"\r") == b"003.000\r"


def test_a_reply_that_waited_for_a_tcp_host_that_left_never_reaches_the_next(program):
    scale = program("--tcp", "0", "--weight", "3.000", "--set", "delay-ms=400")
    with connect(scale.where) as first:
        first.sendall(b"$\r")
        scale.wait_for_requests(1)
    # The next host comes while the first one's reply still waits.
    with connect(scale.where) as second:
        assert read_until(second, b"\r", timeout=0.8) == b""
        second.sendall(b"$\r")
        assert read_until(second, b"\r") == b"003.000\r"


def test_power_off_answers_nothing_and_changes_nothing_then_power_up_says_i4(program, link_path):
    scale = program("--virtual", link_path, "--protocol", "sics", "--weight", "1.000")
    with open_host(link_path, timeout=0.5) as host:
        scale.command("power off")
        host.write(b"T\r\n")  # a tare the switched-off scale must not take
        assert host.readline() == b""
        assert scale.status()["tare"] == "none"
        scale.command("power on")
        assert host.readline() == b'I4 A "0123456789"\r\n'
        host.write(b"S\r\n")
        assert host.readline() == b"S S      1.000 kg\r\n"


@pytest.mark.parametrize("fault", ["delay 400", "pace on"])
def test_no_reply_after_stop_however_it_waited(program, link_path, fault):
    # At 1200 baud a paced reply takes 160 ms: the stop comes in the middle of it.
    scale = program("--virtual", link_path, "--protocol", "sics", "--line", "1200")
    scale.command(fault)
    reply = b"S S      0.000 kg\r\n"
    with open_host(link_path, timeout=0.1) as host:
        host.write(b"S\r\n")
        time.sleep(0.05)
        scale.command("stop")
        got = host.read(64)
        host.timeout = 0.8
        got += host.read(64)
        scale.command("start")
        host.timeout = 0.5
        got += host.read(64)
    assert len(got) < len(reply) and reply.startswith(got), got


def test_the_same_seed_gives_the_same_faults(program, link_path):
    def run():
        scale = program("--virtual", link_path, "--protocol", "sics", "--seed", "42", "--log-format", "json",
                        "--set", "drop=0.4", "--set", "garble=0.3", "--set", "truncate=0.2")
        assert scale.word_after("seed") == "42"
        with open_host(link_path, timeout=0.05) as host:
            for _ in range(30):
                host.write(b"S\r\n")
                host.read(64)
            scale.wait_for_requests(30)
        lines = [json.loads(line) for line in scale.stop().splitlines() if line.startswith("{")]
        return [line["fault"] for line in lines if "fault" in line]

    first = run()
    assert first, "no faults at all"
    assert run() == first


def test_a_scenario_drops_then_unplugs(program, link_path, tmp_path):
    steps = tmp_path / "faults.txt"
    steps.write_text("0.0 drop next 2\n0.6 unplug 0.5\n")
    scale = program("--virtual", link_path, "--protocol", "sics", "--scenario", str(steps))
    assert scale.word_after("seed") is not None
    with open_host(link_path, timeout=0.2) as host:
        host.write(b"S\r\nS\r\n")
        assert host.read(64) == b""
        host.write(b"S\r\n")
        assert host.readline() == b"S S      0.000 kg\r\n"
        time.sleep(0.6)
        assert not Path(link_path).exists()
    deadline = time.monotonic() + 5
    while not Path(link_path).exists() and time.monotonic() < deadline:
        time.sleep(0.05)
    assert Path(link_path).exists()


def test_the_control_interface_sets_and_shows_the_faults(program):
    scale = program("--tcp", "0", "--control", "0", "--seed", "8")
    status, state = scale.call("PUT", "/faults", {"delay_ms": 30, "drop": 0.25, "pace": True})
    assert status == 200, state
    assert state["faults"]["delay_ms"] == 30 and state["faults"]["drop"] == 0.25 and state["faults"]["pace"]
    assert state["faults"]["seed"] == 8
    status, refused = scale.call("PUT", "/faults", {"delay_ms": 30, "drop": 2})
    assert status == 400 and "drop" in refused["error"]
    assert scale.call("GET", "/state")[1]["faults"]["drop"] == 0.25  # nothing of the refused change
    status, refused = scale.call("PUT", "/faults", {"powered": False, "drop": 2})
    assert status == 400 and scale.call("GET", "/state")[1]["faults"]["powered"] is True
    status, state = scale.call("PUT", "/faults", {"powered": False, "drop": 0})
    assert status == 200 and state["faults"]["powered"] is False and state["faults"]["drop"] == 0
    with connect(scale.where) as host:
        host.sendall(b"$")
        assert read_until(host, b"\r", timeout=0.5) == b""
        assert scale.call("PUT", "/faults", {"powered": True})[1]["faults"]["powered"] is True
        host.sendall(b"$")
        assert read_until(host, b"\r") == b"000.000\r"
    status, state = scale.call("POST", "/unplug")
    assert status == 200 and state["faults"]["plugged"] is False
    status, state = scale.call("POST", "/plug")
    assert status == 200 and state["faults"]["plugged"] is True
    status, refused = scale.call("POST", "/unplug", {"seconds": -1})
    assert status == 400 and "seconds" in refused["error"]
    status, state = scale.call("POST", "/unplug", {"seconds": 0.3})
    assert status == 200 and state["faults"]["plugged"] is False
    deadline = time.monotonic() + 5
    while not scale.call("GET", "/state")[1]["faults"]["plugged"] and time.monotonic() < deadline:
        time.sleep(0.05)
    assert scale.call("GET", "/state")[1]["faults"]["plugged"]


@pytest.mark.parametrize("transport", ["virtual", "tcp"])
def test_a_start_waits_for_the_plug_and_a_stop_outlasts_it(program, link_path, transport):
    scale = program(*(["--virtual", link_path] if transport == "virtual" else ["--tcp", "0"]))
    scale.command("unplug")
    scale.process.stdin.write("start\n")
    scale.process.stdin.flush()
    assert scale.line() == "error: the line is unplugged: plug it first"
    scale.command("stop")
    scale.command("plug")
    assert scale.status()["running"] == "false"
    scale.command("start")
    if transport == "virtual":
        with open_host(link_path) as host:
            host.write(b"$\r")
            assert host.read_until(b"\r") == b"000.000\r"
    else:
        with connect(scale.where) as host:
            host.sendall(b"$\r")
            assert read_until(host, b"\r") == b"000.000\r"


def test_unplug_on_a_port_neither_answers_nor_reads(program):
    import os
    import select
    import tty
    ours, theirs = os.openpty()
    tty.setraw(ours)
    name = os.ttyname(theirs).removeprefix("/dev/")
    try:
        scale = program("--port", name, "--protocol", "sics", "--weight", "1.000")

        def ask(request, quiet=0.3):
            os.write(ours, request)
            got = b""
            while select.select([ours], [], [], quiet)[0]:
                got += os.read(ours, 64)
            return got

        assert ask(b"S\r\n") == b"S S      1.000 kg\r\n"
        scale.command("unplug")
        assert ask(b"T\r\n") == b""
        scale.command("plug")
        assert ask(b"S\r\n", quiet=0.5) == b"S S      1.000 kg\r\n"  # the tare never happened
    finally:
        os.close(ours)
        os.close(theirs)


@pytest.mark.parametrize("log, event", [
    (("--log",), r"\d+ unplugged for 0\.2 s"),
    ((), r"unplugged for 0\.2 s"),
])
def test_the_text_logs_events_carry_their_time_beside_every_byte_the_host_sent(program, link_path, log, event):
    scale = program("--virtual", link_path, "--protocol", "sics", *log)
    with open_host(link_path, timeout=1) as host:
        # Line ends of either kind: the log shows each byte, whatever cuts the requests.
        for sent in (b"S\r\n", b"S\n", b"\r"):
            host.write(sent)
        assert host.read_until(b"\n").endswith(b"kg\r\n")
        assert host.read_until(b"\n").endswith(b"kg\r\n")
    scale.command("unplug 0.2")
    deadline = time.monotonic() + 5
    while not Path(link_path).exists() and time.monotonic() < deadline:
        time.sleep(0.05)
    lines = scale.stop().splitlines()
    assert any(re.fullmatch(event, line) for line in lines), lines
    if log:
        received = [line.split(" | ")[0].split(" ", 2)[2] for line in lines if " rx " in line]
        assert "".join(received) == "S<CR><LF>S<LF><CR>", lines
