"""Many scales from one command: --scales FILE as hosts, stdin and the
control interface see it. Every wait is bounded."""

import os
import re
import resource
import socket
import subprocess
import sys
import time
from pathlib import Path

import pytest
import serial

# The faults' tests hold the program's helper.
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "faults"))
from test_faults_program import PROGRAM, Program  # noqa: E402

if not Path(PROGRAM).is_file():
    pytest.skip("simbalanza-cli is not built", allow_module_level=True)

ANSWER_TIMEOUT = 5


class Scales(Program):
    """simbalanza-cli --scales as a child: a ready line a scale, then the
    ready line of them all (`all`), stdin, control."""

    stop_timeout = 10

    def __init__(self, path, *args, start_timeout=15):
        deadline = time.monotonic() + start_timeout
        self.pending = b""
        super().__init__("--scales", str(path), *args, start_timeout=start_timeout)
        self.where = {}
        self.waiting = set()
        words = self.ready
        while words[1] != "all":
            self.where[words[1]] = words[2]
            if "waiting" in words:
                self.waiting.add(words[1])
            words = self.line(max(0.1, deadline - time.monotonic())).split()
            assert words and words[0] == "ready", f"no ready line: {words} {self.process.poll()}"
        self.ready = self.all = words

    def line(self, timeout=ANSWER_TIMEOUT):
        """The next line of stdout, or "" after `timeout`."""
        deadline = time.monotonic() + timeout
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0 or not self.selector.select(timeout=left):
                return ""
            chunk = os.read(self.process.stdout.fileno(), 65536)
            if not chunk:
                return ""
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode()

    def say(self, text, answers=1):
        self.process.stdin.write(text + "\n")
        self.process.stdin.flush()
        return [self.line() for _ in range(answers)]


@pytest.fixture
def scales():
    started = []

    def start(path, *args, **kwargs):
        started.append(Scales(path, *args, **kwargs))
        return started[-1]

    yield start
    for s in started:
        if s.process.poll() is None:
            s.stop()


def ask_serial(path, request=b"$", size=8):
    with serial.Serial(path, 9600, timeout=2) as host:
        host.write(request)
        return host.read(size)


def ask_tcp(address, request=b"$", size=8, timeout=2.0):
    host, port = address.rsplit(":", 1)
    with socket.create_connection((host, int(port)), timeout=timeout) as sock:
        sock.sendall(request)
        data = b""
        deadline = time.monotonic() + timeout
        while len(data) < size and time.monotonic() < deadline:
            try:
                chunk = sock.recv(size - len(data))
            except TimeoutError:
                break
            if not chunk:
                break
            data += chunk
        return data


LANES = """control = "127.0.0.1:0"
[defaults]
weight = 1.5
[[scale]]
name = "lane{n}"
count = 3
virtual = "{folder}/lane{n}"
[[scale]]
name = "bridge"
tcp = "127.0.0.1:0"
weight = "12.5"
"""


def lanes(tmp_path, text=LANES):
    path = tmp_path / "lanes.toml"
    path.write_text(text.replace("{folder}", str(tmp_path)))
    return path


def test_every_scale_answers_its_own_host_and_stdin_addresses_each_by_name(scales, tmp_path):
    run = scales(lanes(tmp_path), "--log")
    assert list(run.where) == ["lane1", "lane2", "lane3", "bridge"]
    assert run.all[:3] == ["ready", "all", "4"]
    assert run.say("lane2: weight 2.25")[0].startswith("lane2: ok grams=2250")
    for name in ("lane1", "lane3"):
        assert ask_serial(str(tmp_path / name)) == b"001.500\r", name
    assert ask_serial(str(tmp_path / "lane2")) == b"002.250\r"
    assert ask_tcp(run.where["bridge"]) == b"012.500\r"
    answers = run.say("all: weight 3", answers=4)
    assert sorted(a.split(" grams")[0] for a in answers) == sorted(f"{name}: ok" for name in run.where)
    assert ask_serial(run.where["lane3"]) == b"003.000\r"
    assert run.say("status") == ["error: name the scale: NAME: COMMAND, or all: COMMAND"]
    assert run.say("nope: status") == ["error: no scale is called nope"]
    log = run.stop()
    assert "lane2: " in log and " rx $ | 24" in log, log
    assert re.search(r"^bridge: \d+ tcp: host", log, re.M), log  # events with their time, as the traffic


def test_the_control_interface_lists_and_addresses_each_scale(scales, tmp_path):
    run = scales(lanes(tmp_path))
    status, listed = run.call("GET", "/scales")
    assert status == 200
    assert [s["name"] for s in listed] == ["lane1", "lane2", "lane3", "bridge"]
    assert all(s["running"] and s["protocol"] == "dollar" for s in listed)
    assert listed[3]["where"] == run.where["bridge"]
    assert run.call("PUT", "/scales/lane3/weight", {"kg": 4.5})[0] == 200
    assert run.call("GET", "/scales/lane3/state")[1]["grams"] == 4500
    assert ask_serial(run.where["lane3"]) == b"004.500\r"
    assert ask_serial(run.where["lane1"]) == b"001.500\r", "another scale changed"
    assert run.call("PUT", "/scales/lane1/faults", {"drop_next": 1})[0] == 200
    assert ask_serial(run.where["lane1"]) == b"", "the dropped reply came"
    assert ask_serial(run.where["lane1"]) == b"001.500\r"
    assert run.call("POST", "/scales/bridge/unplug", {})[0] == 200
    with pytest.raises(ConnectionRefusedError):
        ask_tcp(run.where["bridge"], timeout=0.5)
    assert run.call("POST", "/scales/bridge/plug")[0] == 200
    assert ask_tcp(run.where["bridge"]) == b"012.500\r"
    assert run.call("POST", "/scales/lane2/stop")[1]["running"] is False
    status, refused = run.call("GET", "/scales/nope/state")
    assert status == 404 and "nope" in refused["error"]
    status, refused = run.call("GET", "/state")
    assert status == 404 and "/scales/NAME/state" in refused["error"]
    status, page = run.fetch("GET", "/")
    assert status == 200 and b"simbalanza scales" in page
    status, page = run.fetch("GET", "/scales/lane2/")
    assert status == 200 and b"simbalanza panel" in page


def test_one_scale_of_a_file_is_addressed_at_the_top_too(scales, tmp_path):
    run = scales(lanes(tmp_path, '[[scale]]\nname = "only"\nvirtual = true\nweight = 2\n'), "--control", "0")
    assert run.call("GET", "/state")[1]["grams"] == 2000
    assert run.call("GET", "/scales/only/state")[1]["grams"] == 2000
    status, page = run.fetch("GET", "/")
    assert status == 200 and b"simbalanza panel" in page
    assert run.say("weight 1")[0].startswith("only: ok grams=1000")


def test_a_bad_file_opens_nothing_and_ends_with_two(tmp_path):
    path = lanes(tmp_path, f'[[scale]]\nname = "a"\nvirtual = "{tmp_path}/a"\n[[scale]]\nname = "b"\nvirtual = true\n'
                           'weight = "heavy"\n')
    done = subprocess.run([PROGRAM, "--scales", str(path)], capture_output=True, text=True, timeout=10)
    assert done.returncode == 2
    assert f"{path}:7: weight:" in done.stderr
    assert not (tmp_path / "a").exists()


def test_a_port_that_wont_open_ends_the_start_unless_the_scale_may_wait(scales, tmp_path):
    missing = '[[scale]]\nname = "ok"\nvirtual = true\n[[scale]]\nname = "gone"\nport = "shm/no-such-port-{}"\n'
    path = lanes(tmp_path, missing.format(os.getpid()))
    done = subprocess.run([PROGRAM, "--scales", str(path)], capture_output=True, text=True, timeout=10)
    assert done.returncode == 1
    assert "gone: can't open" in done.stderr
    run = scales(lanes(tmp_path, missing.format(os.getpid()) + "wait-for-port = true\n"))
    assert run.waiting == {"gone"}
    assert ask_serial(run.where["ok"]) == b"000.000\r"


def free_ptys():
    try:
        return int(Path("/proc/sys/kernel/pty/max").read_text()) - int(Path("/proc/sys/kernel/pty/nr").read_text())
    except OSError:
        return 0


THOUSAND = """control = "127.0.0.1:0"
[[scale]]
name = "lane{n}"
count = 980
virtual = true
weight = 1
[[scale]]
name = "step{n}"
count = 5
virtual = true
scenario = "steps.txt"
[[scale]]
name = "tcp{n}"
count = 15
tcp = "127.0.0.1:0"
weight = 2
"""


def test_a_thousand_scales_start_and_a_sample_answers_faults_and_scenarios(scales, tmp_path):
    if free_ptys() < 1200:
        pytest.skip(f"only {free_ptys()} pseudo-terminals free")
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if hard != resource.RLIM_INFINITY and hard < 4000:
        pytest.skip(f"the hard descriptor limit is {hard}")
    (tmp_path / "steps.txt").write_text("0.0 load 0.5\n0.5 load 2.5\n")
    run = scales(lanes(tmp_path, THOUSAND), start_timeout=60)
    assert len(run.where) == 1000
    for n in range(1, 981, 97):
        assert ask_serial(run.where[f"lane{n}"]) == b"001.000\r", n
    for n in range(1, 16, 4):
        assert ask_tcp(run.where[f"tcp{n}"]) == b"002.000\r", n
    # Faults on a few: the next reply withheld, the rest as before.
    assert run.say("lane500: drop next 1")[0].startswith("lane500: ok")
    assert run.call("PUT", "/scales/tcp7/faults", {"drop_next": 1})[0] == 200
    assert ask_serial(run.where["lane500"]) == b""
    assert ask_serial(run.where["lane500"]) == b"001.000\r"
    assert ask_tcp(run.where["tcp7"], timeout=0.5) == b""
    assert ask_tcp(run.where["tcp7"]) == b"002.000\r"
    assert ask_serial(run.where["lane501"]) == b"001.000\r", "a fault reached its neighbour"
    # The scenarios ran on their own scales alone.
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and run.call("GET", "/scales/step3/state")[1]["grams"] != 2500:
        time.sleep(0.05)
    for n in range(1, 6):
        assert ask_serial(run.where[f"step{n}"]) == b"002.500\r", n
    assert ask_serial(run.where["lane980"]) == b"001.000\r"
    status, listed = run.call("GET", "/scales")
    assert status == 200 and len(listed) == 1000
