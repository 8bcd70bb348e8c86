"""The pytest plugin against the program as built, on both transports."""

import os
import textwrap

import pytest
import serial

from simbalanza import ScaleError, find_program, ready_fields

TRANSPORTS = ["virtual", "tcp"] if os.name == "posix" else ["tcp"]


def open_host(scale, **line):
    return serial.serial_for_url(scale.url, baudrate=line.get("baudrate", 9600),
                                 bytesize=line.get("bytesize", 8), parity=line.get("parity", "N"), timeout=2)


def ask(host, request, end=b"\r"):
    host.reset_input_buffer()
    host.write(request)
    return host.read_until(end)


@pytest.mark.parametrize("transport", TRANSPORTS)
def test_a_host_reads_what_the_test_set_on_either_transport(scale_factory, transport):
    scale = scale_factory(transport=transport)
    assert scale.url.startswith("socket://127.0.0.1:") if transport == "tcp" else scale.url.startswith("/dev/")
    assert scale.control.startswith("http://127.0.0.1:")
    host = open_host(scale)
    assert ask(host, b"$\r") == b"000.000\r"
    assert scale.load(1.234)["text"] == "001.234"
    assert ask(host, b"$\r") == b"001.234\r"
    assert scale.wait_for_request(rb"\$") == b"$\r"
    host.close()


def test_a_scale_made_to_measure_answers_in_its_unit_at_its_division(scale_factory):
    scale = scale_factory(protocol="sics", unit="lb", capacity=30, division=0.01)
    state = scale.motion("off")
    assert (state["unit"], state["capacity_shown"], state["division_shown"]) == ("lb", "30.00", "0.01")
    scale.load(12.34, "lb")
    host = open_host(scale)
    assert ask(host, b"SI\r\n", b"\n") == b"S S      12.34 lb\r\n"
    host.close()


def test_each_control_reaches_the_scale(scale):
    assert scale.load(2).get("gross") == "2.000"
    assert scale.tare()["net"] == "0.000"
    assert scale.tare(False)["tare"] is None
    assert scale.tare(0.5)["tare"] == "0.500"
    assert scale.tare(1, "lb")["tare"] == "0.454"
    assert scale.unit("g")["unit"] == "g"
    assert scale.count(0.5, "g")["pieces"] == 3093  # the net: 2 kg less the 1 lb tare
    assert scale.count()["pieces"] is None
    assert scale.motion(True)["motion"] == "on"
    assert scale.faults(delay_ms=5)["faults"]["delay_ms"] == 5
    assert scale.power(False)["faults"]["powered"] is False
    assert scale.power(True)["faults"]["powered"] is True
    assert scale.unplug()["faults"]["plugged"] is False
    assert scale.plug()["faults"]["plugged"] is True
    assert scale.stop()["running"] is False
    assert scale.start()["running"] is True
    assert scale.state()["load"] == "2.000"


def test_a_refusal_raises_with_the_scales_reason(scale):
    with pytest.raises(ScaleError, match=r"PUT /state: 400 .*"):
        scale.load(99)
    with pytest.raises(ScaleError, match=r"POST /key: 409 .*tare"):
        scale.motion("on")
        scale.key("tare")
    assert scale.state()["load"] == "0.000"


def test_faults_and_a_scenario_given_at_the_start_are_in_force(scale_factory):
    scale = scale_factory(faults={"drop_next": 1}, scenario="0.0 load 1.250\n")
    host = open_host(scale)
    assert ask(host, b"$\r") == b""
    assert ask(host, b"$\r") == b"001.250\r"
    host.close()


def test_the_traffic_and_requests_waited_for_in_turn(scale):
    host = open_host(scale)
    for request in (b"$1\r", b"$2\r", b"$3\r"):
        ask(host, request)
    assert scale.wait_for_request(rb"\$2") == b"$2\r"
    # Matched once: the next wait looks at what came after it.
    with pytest.raises(ScaleError, match=r"no request matching .* within 0.2 s; the host sent \[b'\$3\\r'\]"):
        scale.wait_for_request(rb"\$[12]", timeout=0.2)
    directions = [(record["dir"], record["bytes"]) for record in scale.traffic()]
    assert directions[:2] == [("rx", b"$1\r"), ("tx", b"000.000\r")]
    host.close()


@pytest.mark.parametrize("line, fields", [
    ("ready /dev/pts/3 control 127.0.0.1:4000\n", {"where": "/dev/pts/3", "control": "127.0.0.1:4000"}),
    ("ready 127.0.0.1:5 seed 7 control 127.0.0.1:6 panel http://x/\n",
     {"where": "127.0.0.1:5", "seed": "7", "control": "127.0.0.1:6", "panel": "http://x/"}),
    ("ok grams=0\n", None),
    ("ready\n", None),
])
def test_the_ready_line_is_read_by_its_fields(line, fields):
    assert ready_fields(line) == fields


@pytest.mark.parametrize("given, named, reason", [
    ("nowhere/simbalanza-cli", None, r"not found at .*nowhere/simbalanza-cli \(given\)"),
    (None, "nowhere/simbalanza-cli", r"not found at .*nowhere/simbalanza-cli \(SIMBALANZA_CLI\)"),
    (None, None, r"not found \(looked at: .*simbalanza-cli on PATH\)"),
])
def test_a_missing_program_is_named_with_where_it_was_looked_for(tmp_path, monkeypatch, given, named, reason):
    monkeypatch.setenv("PATH", str(tmp_path))
    if named:
        monkeypatch.setenv("SIMBALANZA_CLI", str(tmp_path / named))
    else:
        monkeypatch.delenv("SIMBALANZA_CLI", raising=False)
    with pytest.raises(ScaleError, match=reason):
        find_program(given and str(tmp_path / given))


HOST_SUITE = textwrap.dedent("""
    import pytest, serial

    @pytest.mark.parametrize("grams", range(0, 8000, 1000))
    def test_the_host_reads_the_weight(scale, grams):
        scale.load(grams / 1000)
        host = serial.serial_for_url(scale.url, 9600, timeout=2)
        host.write(b"$\\r")
        assert host.read_until(b"\\r") == b"%03d.%03d\\r" % divmod(grams, 1000)
        host.close()
""")


@pytest.mark.parametrize("transport", TRANSPORTS)
def test_a_host_suite_passes_in_four_workers(pytester, transport):
    pytester.makepyfile(test_host=HOST_SUITE)
    result = pytester.runpytest_subprocess("-p", "simbalanza.plugin", "-p", "xdist.plugin", "-n", "4",
                                           "--simbalanza-transport", transport,
                                           "--simbalanza-cli", find_program())
    result.assert_outcomes(passed=8)


def test_a_missing_program_fails_the_test_with_the_reason(pytester):
    pytester.makepyfile(test_host="def test_it(scale):\n    pass\n")
    result = pytester.runpytest_subprocess("-p", "simbalanza.plugin", "--simbalanza-cli",
                                           str(pytester.path / "no-such-program"))
    result.assert_outcomes(errors=1)
    result.stdout.fnmatch_lines(["*simbalanza-cli was not found at *no-such-program (given)*"])
