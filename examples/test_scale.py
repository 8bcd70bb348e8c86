"""Testing a scale integration against simbalanza-cli, as a point-of-sale
host would see the scale. Copy this file into your own test suite.

Needs pytest and pyserial (Debian: python3-pytest python3-serial). It starts
`simbalanza-cli --virtual --control 0`, waits for its `ready` line, sets
weights over HTTP and reads them through the serial port, as your host does.
Where the program is: the SIMBALANZA_CLI environment variable, else this
repository's build/default/cli/simbalanza-cli, else simbalanza-cli on PATH.
On Windows, or with SIMBALANZA_TRANSPORT=tcp, the scale answers on TCP
instead (`--tcp 0`) and pyserial reaches it as socket://ADDRESS:PORT.

    python3 -m pytest -v examples/test_scale.py
"""

import json
import os
import selectors
import shutil
import subprocess
import urllib.error
import urllib.request
from pathlib import Path

import pytest
import serial

START_TIMEOUT = 10  # seconds until the `ready` line
REPLY_TIMEOUT = 2  # seconds a reply may take; the scale answers within about 10 ms


def find_program():
    named = os.environ.get("SIMBALANZA_CLI")
    if named:
        return named if Path(named).is_file() else None
    built = Path(__file__).resolve().parent.parent / "build" / "default" / "cli" / "simbalanza-cli"
    return str(built) if built.is_file() else shutil.which("simbalanza-cli")


PROGRAM = find_program()
if PROGRAM is None:
    pytest.skip("simbalanza-cli is not built: build it (cmake --build --preset default) "
                "or name it in SIMBALANZA_CLI", allow_module_level=True)
TRANSPORT = os.environ.get("SIMBALANZA_TRANSPORT", "virtual" if os.name == "posix" else "tcp")


class Scale:
    """The running program: where the host opens it, and its control address."""

    def __init__(self, process, port, control):
        self.process = process
        self.port = port  # what pyserial opens: /dev/pts/N or socket://127.0.0.1:N
        self.control = control  # "127.0.0.1:41234"

    def call(self, method, path, body=None):
        """One control request; returns (HTTP status, JSON answer)."""
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(f"http://{self.control}{path}", data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=5) as answer:
                return answer.status, json.load(answer)
        except urllib.error.HTTPError as refused:
            return refused.code, json.load(refused)

    def set_weight(self, **weight):
        status, state = self.call("PUT", "/weight", weight)
        assert status == 200, state
        return state


def ready_fields(line):
    """`ready WHERE control ADDRESS ...` as {"where": WHERE, "control": ADDRESS, ...}: read by
    its names, so that fields in another order or added later (`panel`, `seed`) change nothing."""
    words = line.split()
    if not words or words[0] != "ready" or len(words) < 2:
        return None
    fields = {"where": words[1]}
    fields.update(zip(words[2::2], words[3::2]))
    return fields


def wait_for_ready(process):
    """The `ready` line's WHERE and control ADDRESS, or a failure saying what came instead."""
    selector = selectors.DefaultSelector()
    selector.register(process.stdout, selectors.EVENT_READ)
    seen = []
    while selector.select(timeout=START_TIMEOUT):
        line = process.stdout.readline()
        if not line:
            break
        seen.append(line)
        fields = ready_fields(line)
        if fields and "control" in fields:
            return fields["where"], fields["control"]
    process.kill()
    pytest.fail(f"simbalanza-cli gave no ready line: {seen!r}, exit {process.wait()}, "
                f"stderr {process.stderr.read()!r}")


@pytest.fixture(scope="module")
def scale():
    where = ["--virtual"] if TRANSPORT == "virtual" else ["--tcp", "0"]
    process = subprocess.Popen([PROGRAM, *where, "--control", "0"], stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    port, control = wait_for_ready(process)
    yield Scale(process, port if TRANSPORT == "virtual" else f"socket://{port}", control)
    process.terminate()
    try:
        assert process.wait(timeout=5) == 0, process.stderr.read()
    finally:
        process.kill()


@pytest.fixture
def host(scale):
    """The serial port as the point-of-sale program opens it."""
    port = serial.serial_for_url(scale.port, baudrate=9600, bytesize=8, parity="N", stopbits=1,
                                 timeout=REPLY_TIMEOUT)
    yield port
    port.close()


@pytest.fixture(autouse=True)
def fresh_scale(scale):
    """Each test starts from a running scale at 0.000 with a point."""
    scale.call("POST", "/start")
    scale.call("PUT", "/state", {"grams": 0, "separator": "point"})


def ask(host):
    host.reset_input_buffer()
    host.write(b"$\r")
    return host.read_until(b"\r")


def drain(host, quiet=0.3):
    """Drops replies still on their way, so that none is taken for the next one."""
    host.timeout = quiet
    while host.read(64):
        pass
    host.timeout = REPLY_TIMEOUT


@pytest.mark.parametrize("weight, reply", [
    ({"grams": 0}, b"000.000\r"),
    ({"grams": 1234}, b"001.234\r"),
    ({"kg": 12.345}, b"012.345\r"),
    ({"kg": 15}, b"015.000\r"),
])
def test_the_weight_set_is_the_very_next_reply(scale, host, weight, reply):
    state = scale.set_weight(**weight)
    assert ask(host) == reply
    assert state["text"] == reply[:-1].decode()


def test_the_separator_follows_the_setting(scale, host):
    scale.set_weight(kg=1.5)
    status, state = scale.call("PUT", "/separator", {"separator": "comma"})
    assert status == 200 and state["separator"] == "comma"
    assert ask(host) == b"001,500\r"


def test_a_stopped_scale_stays_silent_until_started(scale, host):
    scale.set_weight(grams=250)
    status, state = scale.call("POST", "/stop")
    assert status == 200 and state["running"] is False
    if TRANSPORT == "tcp":
        # Stopped, the scale lets its host go; one it had not yet taken on is left waiting.
        # Either way no reply comes, and the host connects again.
        try:
            assert ask(host) == b""
        except serial.SerialException:
            pass
        host.close()
    else:
        assert ask(host) == b""
    scale.call("POST", "/start")
    if TRANSPORT == "tcp":
        host.open()  # the host connects again, as it would after a lost connection
    assert ask(host) == b"000.250\r"
    drain(host)  # the request sent while stopped may be answered now too


@pytest.mark.parametrize("weight", [{"grams": 15001}, {"kg": -1}, {"kg": 1.2345}, {"pounds": 3}])
def test_a_weight_out_of_range_is_refused_and_changes_nothing(scale, host, weight):
    scale.set_weight(grams=500)
    status, answer = scale.call("PUT", "/weight", weight)
    assert status == 400 and answer["error"]
    assert scale.call("GET", "/state")[1]["grams"] == 500
    assert ask(host) == b"000.500\r"
