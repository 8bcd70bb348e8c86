"""Protocols loaded from files, in the panel's list beside the built-in ones
and chosen there like them, for one scale and for a scales file's scales."""

from pathlib import Path

import pytest
import serial

from test_overview import Run
from test_panel import browser, chromium, open_panel, start_program, stop_program, wait_for  # noqa: F401

EXAMPLE = Path(__file__).resolve().parents[3] / "examples" / "protocols" / "acme.toml"
# A second made-up scale: W gives the gross.
BETA = Path(__file__).resolve().parents[3] / "tests" / "support" / "protocols" / "beta.toml"
# Built in, each of its kind: the C++ ones, a family file, Dialog.
BUILT_IN = {"dollar", "sics", "toledo", "dialog", "sbi", "urano", "dialog1"}


def acme_line(body):
    check = 0
    for c in body.encode():
        check ^= c
    return b"\x02" + body.encode() + b"*" + f"{check:02X}".encode() + b"\r\n"


def listed(browser):
    return browser.execute_script("return [...document.querySelectorAll('#protocol option')].map((o) => o.value)")


def choose(browser, protocol):
    from selenium.webdriver.support.ui import Select

    Select(browser.find_element("id", "protocol")).select_by_value(protocol)


def ask(host, request, size):
    host.reset_input_buffer()
    host.write(request)
    return host.read(size)


def test_a_protocol_file_is_listed_beside_the_built_in_ones_and_chosen_there(browser):  # noqa: F811
    scale = start_program("--protocol", str(EXAMPLE), "--weight", "1.25", "--control", "0")
    try:
        scale.call("PUT", "/state", {"motion": "off"})
        open_panel(browser, scale)
        wait_for(lambda: browser.find_element("id", "protocol-now").text == "acme", "acme as the protocol")
        names = listed(browser)
        assert names[0] == "dollar" and names[-1] == "acme", names
        assert BUILT_IN <= set(names), names
        assert browser.find_element("id", "protocol").get_attribute("value") == "acme"
        with serial.Serial(scale.host_end, 9600, timeout=2) as host:
            choose(browser, "dollar")
            wait_for(lambda: scale.call("GET", "/state")["protocol"] == "dollar", "dollar chosen")
            assert ask(host, b"$", 8) == b"001.250\r"
            choose(browser, "acme")
            wait_for(lambda: scale.call("GET", "/state")["protocol"] == "acme", "acme chosen again")
            wait_for(lambda: browser.find_element("id", "protocol-now").text == "acme", "the page showing it")
            line = acme_line("GS +001.250 kg")
            assert ask(host, b"P\r\n", len(line)) == line
    finally:
        stop_program(scale.process)


SCALES = """control = "127.0.0.1:0"
[defaults]
weight = 1.25
[[scale]]
name = "lane1"
virtual = true
protocol = "acme.toml"
[[scale]]
name = "lane2"
virtual = true
protocol = "beta.toml"
"""


@pytest.fixture
def lab(tmp_path):
    (tmp_path / "acme.toml").write_text(EXAMPLE.read_text())
    (tmp_path / "beta.toml").write_text(BETA.read_text())
    (tmp_path / "scales.toml").write_text(SCALES)
    running = Run(tmp_path / "scales.toml")
    yield running
    stop_program(running.process)


def test_a_scales_files_two_protocol_files_are_both_listed_on_each_scales_panel(browser, lab):  # noqa: F811
    browser.get(f"http://{lab.control}/")
    wait_for(lambda: len(browser.find_elements("css selector", "#rows tr")) == 2, "a row for each scale")
    shown = browser.execute_script("return [...document.querySelectorAll('#rows tr')].map((r) => r.innerText)")
    assert "acme" in shown[0] and "beta" in shown[1], shown
    lab.call("PUT", "/scales/lane1/state", {"motion": "off"})
    browser.get(f"http://{lab.control}/scales/lane1/")
    wait_for(lambda: browser.find_element("id", "protocol-now").text == "acme", "lane1's panel")
    names = listed(browser)
    assert names[-2:] == ["acme", "beta"] and BUILT_IN <= set(names), names
    with serial.Serial(lab.where["lane1"], 9600, timeout=2) as host:
        choose(browser, "beta")
        wait_for(lambda: lab.call("GET", "/scales/lane1/state")["protocol"] == "beta", "beta chosen on lane1")
        assert ask(host, b"W\r\n", 11) == b"W0001.250\r\n"
    assert lab.call("GET", "/scales/lane2/state")["protocol"] == "beta"
    with serial.Serial(lab.where["lane2"], 9600, timeout=2) as host:
        assert ask(host, b"W\r\n", 11) == b"W0001.250\r\n"


# A file whose loads are the window's 0 to 15 kg, whatever the capacity.
GAMMA = """name = "gamma"
loads = "window"
[[request]]
match = "W"
reply = '{gross}\\r\\n'
"""


@pytest.mark.parametrize("protocol, heaviest", [("gamma", "15.000"), ("acme", "60.000"), ("dollar", "15.000")])
def test_the_slider_goes_as_far_as_the_protocol_takes_loads(browser, tmp_path, protocol, heaviest):  # noqa: F811
    files = {"gamma": tmp_path / "gamma.toml", "acme": EXAMPLE}
    files["gamma"].write_text(GAMMA)
    chosen = ("--protocol", str(files[protocol])) if protocol in files else ()
    scale = start_program(*chosen, "--capacity", "30", "--control", "0")
    try:
        open_panel(browser, scale)
        slider = browser.find_element("id", "load-slider")
        assert slider.get_attribute("max") == heaviest.replace(".", "").lstrip("0")
        # The far end of the slider is a load the scale takes.
        browser.execute_script("arguments[0].value = arguments[0].max;"
                               "arguments[0].dispatchEvent(new Event('input', {bubbles: true}));", slider)
        wait_for(lambda: scale.call("GET", "/state")["load"] == heaviest, f"the load at {heaviest}")
    finally:
        stop_program(scale.process)
