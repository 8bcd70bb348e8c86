"""The overview of a run of several scales in headless Chromium: a row a
scale, each opening that scale's own panel, which drives that scale alone."""

import os
import selectors
import socket
import subprocess

import pytest
import serial

from test_panel import PROGRAM, START_TIMEOUT, browser, chromium, control_call, stop_program, wait_for  # noqa: F401

SCALES = """control = "127.0.0.1:0"
[[scale]]
name = "lane{n}"
count = 3
virtual = true
weight = 1
[[scale]]
name = "bridge"
tcp = "127.0.0.1:0"
weight = 2
"""


class Run:
    def __init__(self, path):
        self.process = subprocess.Popen([PROGRAM, "--scales", str(path)], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        selector = selectors.DefaultSelector()
        selector.register(self.process.stdout, selectors.EVENT_READ)
        self.where = {}
        pending = b""
        while True:
            # Several lines may come in one read.
            while b"\n" not in pending and selector.select(START_TIMEOUT):
                chunk = os.read(self.process.stdout.fileno(), 4096)
                if not chunk:
                    break
                pending += chunk
            line, _, pending = pending.partition(b"\n")
            ready = line.decode().split()
            if not ready or ready[0] != "ready":
                stop_program(self.process)
                pytest.fail(f"simbalanza-cli didn't get ready: {ready!r}")
            if ready[1] == "all":
                self.control = ready[ready.index("control") + 1]
                break
            self.where[ready[1]] = ready[2]
        selector.close()

    def call(self, method, path, body=None):
        return control_call(self.control, method, path, body)


@pytest.fixture
def run(tmp_path):
    path = tmp_path / "scales.toml"
    path.write_text(SCALES)
    running = Run(path)
    yield running
    stop_program(running.process)


def row_texts(browser):
    return browser.execute_script("""
        return Object.fromEntries([...document.querySelectorAll('#rows tr')].map((row) =>
          [row.dataset.scale, {display: row.querySelector('td.scale-display').innerText,
                               host: row.querySelector('td.scale-host').innerText,
                               rate: row.querySelector('td.scale-rate').innerText,
                               line: row.querySelector('polyline').getAttribute('points') || ''}]))""")


def test_the_overview_shows_every_scale_as_it_goes(browser, run):  # noqa: F811
    browser.get(f"http://{run.control}/")
    wait_for(lambda: len(row_texts(browser)) == 4, "a row for each scale")
    assert browser.execute_script("return [...document.querySelectorAll('#rows tr')].map((r) => r.dataset.scale)") \
        == ["lane1", "lane2", "lane3", "bridge"]
    wait_for(lambda: row_texts(browser)["lane1"]["display"] == "001.000", "lane1's display")
    run.call("PUT", "/scales/lane2/weight", {"kg": 7.25})
    wait_for(lambda: row_texts(browser)["lane2"]["display"] == "007.250", "lane2's new weight")
    assert row_texts(browser)["lane3"]["display"] == "001.000"
    with serial.Serial(run.where["lane1"], 9600, timeout=2) as host:
        for _ in range(20):
            host.write(b"$")
            assert host.read(8) == b"001.000\r"
    wait_for(lambda: float(row_texts(browser)["lane1"]["rate"] or 0) > 0, "lane1's requests per second")
    host, port = run.where["bridge"].rsplit(":", 1)
    with socket.create_connection((host, int(port)), timeout=2):
        wait_for(lambda: row_texts(browser)["bridge"]["host"] == "connected", "the bridge's host lamp")
    wait_for(lambda: row_texts(browser)["bridge"]["host"] != "connected", "the host gone")
    assert row_texts(browser)["lane2"]["line"].count(",") > 1, "no weight line"


def test_a_row_opens_that_scales_own_panel_which_drives_it_alone(browser, run):  # noqa: F811
    browser.get(f"http://{run.control}/")
    wait_for(lambda: browser.find_elements("css selector", "tr[data-scale=lane3] a"), "lane3's row")
    browser.find_element("css selector", "tr[data-scale=lane3] a").click()
    wait_for(lambda: browser.current_url.endswith("/scales/lane3/"), "lane3's panel")
    wait_for(lambda: browser.find_element("id", "feed").text == "live", "the live feed")
    wait_for(lambda: browser.find_element("id", "where").text.find(run.where["lane3"]) >= 0, "lane3's port shown")
    slider = browser.find_element("id", "load-slider")
    browser.execute_script(
        "arguments[0].value = 4321; arguments[0].dispatchEvent(new Event('input', {bubbles: true}));", slider)
    wait_for(lambda: browser.find_element("id", "display").text == "004.321", "the display at 4.321")
    with serial.Serial(run.where["lane3"], 9600, timeout=2) as host:
        host.write(b"$")
        assert host.read(8) == b"004.321\r"
    with serial.Serial(run.where["lane1"], 9600, timeout=2) as host:
        host.write(b"$")
        assert host.read(8) == b"001.000\r"


def test_one_feed_carries_every_scales_messages_with_its_name(browser, run):  # noqa: F811
    browser.get(f"http://{run.control}/")
    names = browser.execute_async_script("""
        const done = arguments[arguments.length - 1];
        const seen = new Set();
        const socket = new WebSocket("ws://" + location.host + "/live");
        socket.onmessage = (event) => {
          const message = JSON.parse(event.data);
          if (message.type === "state") seen.add(message.scale);
          if (seen.size === 4) { socket.close(); done([...seen].sort()); }
        };
        setTimeout(() => done([...seen].sort()), 10000);""")
    assert names == ["bridge", "lane1", "lane2", "lane3"]
    own = browser.execute_async_script("""
        const done = arguments[arguments.length - 1];
        const socket = new WebSocket("ws://" + location.host + "/scales/lane2/live");
        socket.onmessage = (event) => {
          const message = JSON.parse(event.data);
          if (message.type === "state") { socket.close(); done([message.scale, message.state.where]); }
        };
        setTimeout(() => done(null), 10000);""")
    assert own == ["lane2", run.where["lane2"]]
