"""A real scale in the loop, as a host sees it: a pyserial host, a tap, and a
simulated "real" scale (another simbalanza-cli on a virtual pair); then the
tap's recording replayed to the same host script.

Every wait is bounded; each test has its own folder, so they run side by side.
"""

import json
import os
import signal
import statistics
import sys
import time
from pathlib import Path

import pytest
import serial

# The faults' tests hold the program's and the hosts' helpers.
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "faults"))
from test_faults_program import PROGRAM, Program, SocketHost, open_host, read_until  # noqa: E402

if not Path(PROGRAM).is_file():
    pytest.skip("simbalanza-cli is not built", allow_module_level=True)


@pytest.fixture
def program():
    started = []

    def start(*args):
        started.append(Program(*args))
        return started[-1]

    yield start
    for p in reversed(started):
        if p.process.poll() is None:
            p.stop()


def wait_for_path(path, present=True, timeout=6):
    deadline = time.monotonic() + timeout
    while Path(path).exists() != present and time.monotonic() < deadline:
        time.sleep(0.02)
    return Path(path).exists() == present


def read_reply(host, end=None, quiet=0.15, timeout=4.0):
    """What came for one request: up to `end`, or until the line has been
    quiet for `quiet` seconds after the first byte (or `timeout` without)."""
    data = b""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        host.timeout = quiet if data else max(0.01, deadline - time.monotonic())
        byte = host.read(1)
        if not byte:
            if data:
                break
            continue
        data += byte
        if end and data.endswith(end):
            break
    return data


def tap_chain(program, folder, protocol, *scale_args):
    """A simulated scale on a virtual pair and a tap in front of it; the host's path."""
    scale = program("--virtual", str(folder / "scale"), "--protocol", protocol, *scale_args)
    # A scenario's times count from here.
    scale.ready_at = time.monotonic()
    # A pseudo-terminal keeps 8 data bits and no parity whatever it is told:
    # the tap asks for what it can have there.
    tap = program("--tap", str(folder / "scale"), "--virtual", str(folder / "host"), "--protocol", protocol,
                  "--line", "9600,8N1", "--record", str(folder / "recording.jsonl"), "--log-format", "json")
    return scale, tap, str(folder / "host")


def lines(text):
    return [json.loads(line) for line in text.splitlines() if line.startswith("{")]


def chunks(path):
    return [line for line in lines(Path(path).read_text()) if "dir" in line]


def gaps(events, time_key):
    """For each request (rx lines in a row), the time to the first tx after it;
    then the time between each tx and the next within one reply."""
    request_gaps, piece_gaps = [], []
    last_rx = last_tx = None
    for event in events:
        at = event[time_key]
        if event["dir"] == "rx":
            last_rx, last_tx = at, None
        elif last_rx is not None:
            if last_tx is None:
                request_gaps.append(at - last_rx)
            else:
                piece_gaps.append(at - last_tx)
            last_tx = at
    return request_gaps, piece_gaps


def sics_script(host, start=None):
    """The host's side of the exchange: its requests at their times from
    `start` (its own start unless given), and what it read for each."""
    start = start if start is not None else time.monotonic()

    def at(seconds):
        time.sleep(max(0.0, start + seconds - time.monotonic()))

    def ask(request, **reading):
        host.write(request)
        return read_reply(host, **reading)

    got = [ask(b"SI\r\n", end=b"\n")]
    at(1.5)
    got.append(ask(b"S\r\n", end=b"\n"))  # waits for the load to settle
    host.write(b"SIR\r\n")
    got += [read_reply(host, end=b"\n") for _ in range(4)]
    host.write(b"@\r\n")
    # Frames in flight before the cancel reached the scale are no reply to it.
    while not (line := read_reply(host, end=b"\n")).startswith(b"I4") and line:
        pass
    got.append(line)
    at(3.6)
    got.append(ask(b"SI\r\n", end=b"\n"))  # tared
    at(4.0)
    got.append(ask(b"SI\r\n", quiet=0.3))  # garbled: the line end may be what was hit
    at(4.6)
    got.append(ask(b"SI\r\n", end=b"\n"))
    return got


def test_a_replay_answers_the_host_as_the_tapped_scale_did_on_its_recorded_times(program, tmp_path):
    # A second for the tap and the host to start; then the host's requests
    # fall between the scale's steps, on the scenario's clock.
    scenario = tmp_path / "scale.txt"
    scenario.write_text("0.0 delay 15\n1.3 load 1.000\n3.3 tare\n3.8 garble 1\n4.3 garble 0\n")
    scale, tap, host_path = tap_chain(program, tmp_path, "sics", "--scenario", str(scenario), "--seed", "7")
    with open_host(host_path) as host:
        tapped = sics_script(host, start=scale.ready_at)
    tap.stop()
    scale.stop()

    assert tapped[0] == b"S S      0.000 kg\r\n"
    assert tapped[1] == b"S S      1.000 kg\r\n"
    assert all(frame.startswith(b"S S ") for frame in tapped[2:6]), tapped
    assert tapped[6].startswith(b"I4 A ")
    assert tapped[7] == b"S S      0.000 kg\r\n"
    assert tapped[8] != b"S S      0.000 kg\r\n" and len(tapped[8]) == len(tapped[7]), tapped
    assert tapped[9] == tapped[7]

    recorded_requests, recorded_pieces = gaps(chunks(tmp_path / "recording.jsonl"), "us")
    recorded = [us / 1000 for us in recorded_requests + recorded_pieces]
    # The waits that matter: 15 ms delays, a 1.3 s settle, the stream's pace.
    assert max(recorded) > 1000 and statistics.median(recorded_requests) > 14_000

    # The replay's own clock against the tap's: each gap as recorded, ±5 ms.
    # A machine busy with other work may hold one timer up: a replay is tried
    # up to three times, and one must keep every gap.
    attempts = []
    for attempt in range(3):
        replay = program("--replay", str(tmp_path / "recording.jsonl"), "--virtual",
                         str(tmp_path / f"replay{attempt}"), "--log-format", "json")
        with open_host(str(tmp_path / f"replay{attempt}")) as host:
            replayed = sics_script(host)
        log = lines(replay.stop())
        assert replayed == tapped
        assert not [e for e in log if "unmatched request" in e.get("event", "")]
        played_requests, played_pieces = gaps([e for e in log if "dir" in e], "ms")
        assert len(played_requests) == len(recorded_requests)
        played = played_requests + played_pieces
        attempts.append([(round(r, 1), p) for r, p in zip(recorded, played)])
        if all(abs(p - r) <= 5 for p, r in zip(played, recorded)):
            break
    else:
        pytest.fail(f"no replay kept every recorded gap within 5 ms (recorded, played): {attempts}")


# A request or two of each protocol, and what ends its reply (None: quiet).
PROTOCOLS = {
    "dollar": ([b"$\r", b"$\r"], b"\r"),
    "sics": ([b"S\r\n", b"SI\r\n", b"I4\r\n"], b"\n"),
    "nci": ([b"W\r", b"S\r", b"H\r"], None),
    "ecr": ([b"W\r", b"S\r"], None),
    "ecr8217": ([b"W", b"H"], None),
    "sma": ([b"\nW\r", b"\nH\r", b"\nI\r"], None),
    "toledo": ([], None),
}


@pytest.mark.parametrize("protocol", sorted(PROTOCOLS))
def test_every_protocol_records_and_replays(program, tmp_path, protocol):
    requests, end = PROTOCOLS[protocol]

    def script(host):
        if not requests:
            # A stream: the frames of about half a second.
            host.timeout = 0.5
            return [host.read(18 * 4)]
        replies = []
        for request in requests:
            host.write(request)
            replies.append(read_reply(host, end=end, quiet=0.1))
        return replies

    scale, tap, host_path = tap_chain(program, tmp_path, protocol, "--weight", "1.250")
    with open_host(host_path) as host:
        host.reset_input_buffer()
        tapped = script(host)
    tap.stop()
    scale.stop()
    assert all(tapped), tapped

    replay = program("--replay", str(tmp_path / "recording.jsonl"), "--virtual", str(tmp_path / "replay"))
    with open_host(str(tmp_path / "replay")) as host:
        replayed = script(host)
    replay.stop()
    if requests:
        assert replayed == tapped
    else:
        # The stream's own frames, from its first on.
        recorded = b"".join(bytes.fromhex(c["hex"]) for c in chunks(tmp_path / "recording.jsonl"))
        assert replayed[0] and recorded.startswith(replayed[0]), (replayed, recorded[:80])


def test_faults_act_on_what_reaches_the_host_and_the_recording_keeps_what_the_scale_said(program, tmp_path):
    scale, tap, host_path = tap_chain(program, tmp_path, "dollar", "--weight", "2.000")
    with open_host(host_path, timeout=1) as host:
        host.write(b"$\r")
        assert read_reply(host, end=b"\r") == b"002.000\r"
        assert tap.command("drop next 1").startswith("ok ")
        host.write(b"$\r")
        assert read_reply(host, end=b"\r", timeout=0.5) == b""
        # The scale's own state isn't the tap's to change.
        tap.process.stdin.write("weight 1\n")
        tap.process.stdin.flush()
        assert tap.line().startswith("error: a tap has no scale of its own")
        host.write(b"$\r")
        assert read_reply(host, end=b"\r") == b"002.000\r"
    events = tap.stop()
    recorded = [(c["dir"], c["text"]) for c in chunks(tmp_path / "recording.jsonl")]
    assert recorded == [("rx", "$<CR>"), ("tx", "002.000<CR>")] * 3
    # The log has what the host got: the withheld reply is a fault line, not a tx.
    log = lines(events)
    assert [e["dir"] for e in log if "dir" in e] == ["rx", "tx", "rx", "rx", "tx"]
    assert any(e.get("fault") == "withheld (drop next)" for e in log), log


@pytest.mark.parametrize("transport", ["virtual", "tcp"])
def test_a_scale_that_goes_away_is_an_unplugged_line_until_it_is_back(program, tmp_path, transport):
    scale = program("--virtual", str(tmp_path / "scale"), "--weight", "3.000")
    host_side = ["--virtual", str(tmp_path / "host")] if transport == "virtual" else ["--tcp", "0"]
    tap = program("--tap", str(tmp_path / "scale"), *host_side, "--record", str(tmp_path / "recording.jsonl"))

    def connect():
        return open_host(str(tmp_path / "host"), timeout=1) if transport == "virtual" else SocketHost(tap.where)

    def weight(host):
        host.write(b"$\r")
        if transport == "virtual":
            return read_reply(host, end=b"\r", timeout=0.5)
        return read_until(host.sock, b"\r", timeout=0.5)

    with connect() as host:
        assert weight(host) == b"003.000\r"
    scale.command("unplug 1.5")
    if transport == "virtual":
        assert wait_for_path(tmp_path / "host", present=False), "the host's path stayed"
        assert wait_for_path(tmp_path / "host", present=True), "the host's path didn't come back"
    else:
        # A fault command's answer says whether the line is plugged.
        def plugged():
            return "plugged=true" in tap.command("delay 0")

        deadline = time.monotonic() + 8
        while plugged() and time.monotonic() < deadline:
            time.sleep(0.02)
        assert not plugged(), "the tap never unplugged its host"
        deadline = time.monotonic() + 8
        while not plugged() and time.monotonic() < deadline:
            time.sleep(0.05)
    deadline = time.monotonic() + 8
    answer = b""
    while time.monotonic() < deadline and answer != b"003.000\r":
        try:
            with connect() as host:
                answer = weight(host)
        except (serial.SerialException, OSError):
            time.sleep(0.1)
    assert answer == b"003.000\r"
    events = tap.stop()
    scale_path = str(tmp_path / "scale")
    assert f"scale lost: {scale_path}" in events and f"scale back: {scale_path}" in events, events
    assert "unplugged" in events and "plugged: " in events, events
    texts = [c["text"] for c in chunks(tmp_path / "recording.jsonl")]
    assert texts[:2] == ["$<CR>", "003.000<CR>"] and texts[-2:] == ["$<CR>", "003.000<CR>"], texts


def test_a_recording_cut_mid_line_replays_up_to_its_last_whole_line(program, tmp_path):
    scale, tap, host_path = tap_chain(program, tmp_path, "dollar", "--weight", "4.000")
    with open_host(host_path, timeout=1) as host:
        for _ in range(3):
            host.write(b"$\r")
            assert read_reply(host, end=b"\r") == b"004.000\r"
        # Killed with the file open: every chunk it was given is in the file.
        tap.process.send_signal(signal.SIGKILL)
        tap.process.wait(timeout=5)
    scale.stop()
    text = (tmp_path / "recording.jsonl").read_text()
    assert text.count("\n") == 1 + 6
    # Cut in the third request's line, as a kill while writing it leaves the file.
    whole = text.splitlines(keepends=True)
    cut = tmp_path / "cut.jsonl"
    cut.write_text("".join(whole[:-2]) + whole[-2][:15])
    replay = program("--replay", str(cut), "--virtual", str(tmp_path / "replay"), "--log")
    with open_host(str(tmp_path / "replay"), timeout=1) as host:
        # Two exchanges recorded: the second reply plays again after them.
        for _ in range(4):
            host.write(b"$\r")
            assert read_reply(host, end=b"\r") == b"004.000\r"
    replay.stop()
    # The same over TCP.
    replay = program("--replay", str(cut), "--tcp", "0")
    with SocketHost(replay.where) as host:
        for _ in range(3):
            host.write(b"$\r")
            assert read_until(host.sock, b"\r") == b"004.000\r"
    replay.stop()


def test_every_byte_value_passes_the_tap_and_replays(program, tmp_path):
    scale, tap, host_path = tap_chain(program, tmp_path, "dollar", "--weight", "5.000", "--seed", "3")
    every = bytes(range(256))

    def script(host, make_garbage=None):
        host.write(every)
        got = read_reply(host, end=b"\r")
        if make_garbage:
            make_garbage()
        return got + read_reply(host, quiet=0.3)

    with open_host(host_path) as host:
        tapped = script(host, lambda: scale.command("garbage 2000"))
    tap.stop()
    scale.stop()
    assert tapped.startswith(b"005.000\r") and len(tapped) == len(b"005.000\r") + 2000
    assert len(set(tapped)) > 200
    recorded = chunks(tmp_path / "recording.jsonl")
    assert b"".join(bytes.fromhex(c["hex"]) for c in recorded if c["dir"] == "rx") == every
    assert b"".join(bytes.fromhex(c["hex"]) for c in recorded if c["dir"] == "tx") == tapped

    replay = program("--replay", str(tmp_path / "recording.jsonl"), "--virtual", str(tmp_path / "replay"))
    with open_host(str(tmp_path / "replay")) as host:
        assert script(host) == tapped
    replay.stop()


def test_a_replay_of_a_traffic_log_with_its_options(program, tmp_path):
    # A simulated session's JSON log is a recording too.
    scale = program("--virtual", str(tmp_path / "scale"), "--protocol", "sics", "--log-format", "json")
    with open_host(str(tmp_path / "scale")) as host:
        for request in [b"S\r\n", b"T\r\n", b"S\r\n"]:
            host.write(request)
            read_reply(host, end=b"\n")
    (tmp_path / "log.jsonl").write_text(scale.stop())

    replay = program("--replay", str(tmp_path / "log.jsonl"), "--virtual", str(tmp_path / "replay"),
                     "--replay-timing", "none", "--replay-repeat", "cycle", "--replay-match", "whitespace")
    with open_host(str(tmp_path / "replay")) as host:
        got = []
        for request in [b"S\r\n", b" S \r\n", b"S\r\n", b"X\r\n", b"T\r\n"]:
            host.write(request)
            got.append(read_reply(host, end=b"\n", timeout=0.5))
        # Faults apply to a replay as to any scale.
        assert replay.command("drop next 1").startswith("ok ")
        host.write(b"S\r\n")
        got.append(read_reply(host, end=b"\n", timeout=0.5))
        host.write(b"S\r\n")
        got.append(read_reply(host, end=b"\n", timeout=0.5))
    replay.process.stdin.write("tare\n")
    replay.process.stdin.flush()
    refused = replay.line()
    events = replay.stop()
    assert got == [b"S S      0.000 kg\r\n", b"S S      0.000 kg\r\n", b"S S      0.000 kg\r\n", b"",
                   b"T S      0.000 kg\r\n", b"", b"S S      0.000 kg\r\n"]
    assert refused.startswith("error: a replay has no scale to change")
    assert "unmatched request: X<CR><LF>" in events


@pytest.mark.parametrize("args, error", [
    (["--tap", "x"], "give one of --port, --virtual, --tcp"),
    (["--tap", "x", "--port", "y"], "--tap: give the host's side with --virtual or --tcp"),
    (["--virtual", "--record", "f"], "--record: records a tap"),
    (["--virtual", "--replay-loop"], "--replay-loop: plays a recording"),
    (["--virtual", "--replay", "/nonexistent/r.jsonl"], "--replay: /nonexistent/r.jsonl: "),
    (["--virtual", "--replay", "{}", "--replay-timing", "0"], "--replay-timing: 0 is none of"),
    (["--virtual", "--replay", "{}", "--replay-match", "spaces"], "--replay-match: \"spaces\" is none of"),
    (["--virtual", "--replay", "{}", "--replay-repeat", "again"], "--replay-repeat: again is neither"),
])
def test_the_command_line_says_what_is_wrong(args, error):
    import subprocess
    done = subprocess.run([PROGRAM, *args], capture_output=True, text=True, timeout=10)
    assert done.returncode == 2 and error in done.stderr, done.stderr


def test_the_readmes_worked_example_runs_as_shown(tmp_path):
    import subprocess
    readme = (Path(__file__).resolve().parents[2] / "README.md").read_text()
    section = readme[readme.index("### Record your customer's scale"):]
    blocks = section.split("```sh\n")
    script = blocks[2].split("```")[0]
    expected = [line[2:] for line in script.splitlines() if line.startswith("# b'")]
    assert expected
    # Its own folder for /tmp, the program built here and a Python with pyserial on the PATH.
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    (bin_dir / "simbalanza-cli").symlink_to(Path(PROGRAM).resolve())
    (bin_dir / "python3").symlink_to(sys.executable)
    env = dict(os.environ, PATH=f"{bin_dir}:{os.environ.get('PATH', '')}")
    run = subprocess.Popen(["bash", "-c", script.replace("/tmp/", f"{tmp_path}/")], cwd=tmp_path, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, start_new_session=True)
    try:
        out, err = run.communicate(timeout=60)
    finally:
        # Whatever it left running goes with it.
        try:
            os.killpg(run.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    printed = [line for line in out.splitlines() if line.startswith("b'")]
    assert printed == expected, (out, err)
    assert (tmp_path / "customer.jsonl").read_text().startswith('{"format":"simbalanza-recording","version":1,')


def threads(process):
    return len(os.listdir(f"/proc/{process.pid}/task"))


def test_the_real_scales_line_takes_no_thread_of_its_own(program, tmp_path):
    """The tap reads the real scale's port on its loop, as a scale reads its
    host's: a tap has as many threads as a plain scale, however many bytes pass."""
    scale, tap, host_path = tap_chain(program, tmp_path, "dollar", "--weight", "1.500")
    plain = program("--virtual", str(tmp_path / "plain"))
    for process, path in ((tap, host_path), (plain, str(tmp_path / "plain"))):
        with open_host(path, timeout=1) as host:
            for _ in range(3):
                host.write(b"$\r")
                assert read_reply(host, end=b"\r") in (b"001.500\r", b"000.000\r")
    assert threads(tap.process) == threads(plain.process)
