"""The browser panel in a real browser: headless Chromium driven by
chromedriver, against simbalanza-cli as built, with a host on the serial side
through pyserial. Every wait is bounded; every process is ended.

    SIMBALANZA_CLI=build/default/cli/simbalanza-cli python3 -m pytest -v tests/panel/browser
"""

import http.server
import json
import os
import selectors
import shutil
import socket
import stat
import subprocess
import tempfile
import threading
import time
import urllib.request
from pathlib import Path

import pytest
import serial

PROGRAM = os.environ.get("SIMBALANZA_CLI")
if not PROGRAM or not Path(PROGRAM).is_file():
    pytest.skip("simbalanza-cli is not built: name it in SIMBALANZA_CLI", allow_module_level=True)

START_TIMEOUT = 10
WAIT = 5  # seconds any state may take to show; the feed itself takes well under 200 ms
LIVE_LIMIT_MS = 200


def control_call(control, method, path, body=None):
    """The control interface's JSON answer at `control`."""
    data = None if body is None else json.dumps(body).encode()
    request = urllib.request.Request(f"http://{control}{path}", data=data, method=method,
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=5) as answer:
        return json.load(answer)


class Scale:
    def __init__(self, process, host_end, control, panel):
        self.process = process
        self.host_end = host_end
        self.control = control
        self.panel = panel

    @property
    def url(self):
        return f"http://{self.control}/"

    def call(self, method, path, body=None):
        return control_call(self.control, method, path, body)

    def ask(self, host, request, terminator=b"\r"):
        """One request from the host; the reply up to its terminator."""
        host.reset_input_buffer()
        host.write(request)
        return host.read_until(terminator)


def start_program(*args, env=None):
    where = [] if "--tcp" in args or "--virtual" in args else ["--virtual"]
    process = subprocess.Popen([PROGRAM, *where, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, env=env)
    selector = selectors.DefaultSelector()
    selector.register(process.stdout, selectors.EVENT_READ)
    ready = selector.select(START_TIMEOUT) and process.stdout.readline().decode().split()
    selector.close()
    if not ready or ready[0] != "ready":
        stop_program(process)
        pytest.fail(f"simbalanza-cli didn't get ready: {ready!r}")
    words = dict(zip(ready[2::2], ready[3::2]))
    return Scale(process, ready[1], words.get("control"), words.get("panel"))


def stop_program(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(5)
    for stream in (process.stdin, process.stdout):
        if stream:
            stream.close()


@pytest.fixture
def scale(request):
    args = getattr(request, "param", ())
    running = start_program("--control", "0", *args)
    yield running
    stop_program(running.process)


@pytest.fixture
def host(scale):
    port = serial.Serial(scale.host_end, 9600, timeout=2)
    yield port
    port.close()


def chromium():
    return shutil.which("chromium") or shutil.which("chromium-browser")


@pytest.fixture
def browser():
    if not chromium() or not shutil.which("chromedriver"):
        pytest.skip("headless Chromium is not installed: scripts/setup.sh test installs chromium chromium-driver")
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    profile = tempfile.mkdtemp(prefix="simbalanza-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = chromium()
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}",
                 "--window-size=1280,1000"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        # Chromium's sandbox refuses to run as root; nowhere else.
        options.add_argument("--no-sandbox")
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    # Bounded, but with room for a machine busy with other suites: a renderer
    # that is slow to start has taken over 10 s there.
    driver.set_page_load_timeout(30)
    driver.set_script_timeout(30)
    yield driver
    driver.quit()
    shutil.rmtree(profile, ignore_errors=True)


def wait_for(condition, what, timeout=WAIT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.02)
    pytest.fail(f"waited {timeout} s for {what}")


def open_panel(browser, scale):
    browser.get(scale.url)
    wait_for(lambda: browser.find_element("id", "feed").text == "live", "the live feed")
    wait_for(lambda: browser.find_element("id", "protocol-now").text != "–", "the first state")


def text_of(browser, element_id):
    return browser.find_element("id", element_id).text


def traffic_texts(browser):
    # In one go: rows may come and go between two calls of the driver.
    return browser.execute_script(
        "return [...document.querySelectorAll('#traffic tr td.text')].map((td) => td.innerText)")


def test_the_slider_sets_the_weight_the_host_reads(browser, scale, host):
    open_panel(browser, scale)
    slider = browser.find_element("id", "load-slider")
    assert slider.get_attribute("max") == "15000"
    # As a hand leaves it: the value, then the input event the page listens to.
    browser.execute_script(
        "arguments[0].value = 7250; arguments[0].dispatchEvent(new Event('input', {bubbles: true}));", slider)
    wait_for(lambda: text_of(browser, "display") == "007.250", "the display at 7.250")
    assert scale.ask(host, b"$") == b"007.250\r"


@pytest.mark.parametrize("scale", [("--protocol", "sics")], indirect=True)
def test_tare_gives_the_net_the_host_reads(browser, scale, host):
    open_panel(browser, scale)
    entry = browser.find_element("id", "load-entry")
    entry.clear()
    entry.send_keys("1.250\n")
    wait_for(lambda: text_of(browser, "gross") == "1.250 kg", "the load of 1.250 kg")
    wait_for(lambda: "on" in browser.find_element("id", "lamp-stable").get_attribute("class"), "a stable scale")
    assert scale.ask(host, b"S\r\n", b"\r\n") == b"S S      1.250 kg\r\n"
    browser.find_element("id", "tare").click()
    wait_for(lambda: text_of(browser, "tare") == "1.250 kg", "the tare")
    assert "on" in browser.find_element("id", "lamp-net").get_attribute("class")
    assert scale.ask(host, b"S\r\n", b"\r\n") == b"S S      0.000 kg\r\n"


@pytest.mark.parametrize("scale", [("--protocol", "sics")], indirect=True)
def test_the_page_shows_what_the_host_got_spaces_and_all(browser, scale, host):
    open_panel(browser, scale)
    scale.call("PUT", "/state", {"load": "1.25", "motion": "off"})
    assert text_of(browser, "host-text") == "nothing yet"
    assert scale.ask(host, b"S\r\n", b"\r\n") == b"S S      1.250 kg\r\n"
    shown = "S S      1.250 kg<CR><LF>"
    wait_for(lambda: traffic_texts(browser)[1:] == [shown], "the reply's row")
    wait_for(lambda: text_of(browser, "host-text") == shown, "the last reply beside the display")
    assert text_of(browser, "host-text-label") == "Last sent to the host:"


@pytest.mark.parametrize("scale", [("--protocol", "sics")], indirect=True)
def test_a_hosts_text_stands_on_the_display_until_dw(browser, scale, host):
    open_panel(browser, scale)
    scale.call("PUT", "/state", {"load": "1.25", "motion": "off"})
    wait_for(lambda: text_of(browser, "display") == "1.250", "the weight on the display")
    assert scale.ask(host, b'D "place 4\\"filter!"\r\n', b"\r\n") == b"D A\r\n"
    wait_for(lambda: text_of(browser, "display") == 'place 4"filter!', "the host's text")
    assert text_of(browser, "display-unit") == ""
    assert scale.ask(host, b"DW\r\n", b"\r\n") == b"DW A\r\n"
    wait_for(lambda: text_of(browser, "display") == "1.250", "the weight again")
    assert text_of(browser, "display-unit") == "kg"


def test_a_request_shows_in_the_traffic_within_200_ms(browser, scale, host):
    open_panel(browser, scale)
    # The page notes the moment the row appears, on the machine's one clock.
    browser.execute_script("""
        window.rowSeen = null;
        new MutationObserver(() => {
          if (window.rowSeen === null && document.querySelector('#traffic tr.request')) window.rowSeen = Date.now();
        }).observe(document.getElementById('traffic'), {childList: true});""")
    sent = time.time() * 1000
    assert scale.ask(host, b"$") == b"000.000\r"
    seen = wait_for(lambda: browser.execute_script("return window.rowSeen"), "the request's row")
    assert seen - sent < LIVE_LIMIT_MS
    rows = browser.find_elements("css selector", "#traffic tr")
    assert [r.find_element("class name", "text").text for r in rows[:2]] == ["$", "000.000<CR>"]
    browser.find_element("id", "show-hex").click()
    assert rows[1].find_element("class name", "hex").text == "30 30 30 2e 30 30 30 0d"


def test_the_traffic_view_pauses_filters_clears_and_downloads_what_it_shows(browser, scale, host, tmp_path):
    browser.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": str(tmp_path)})
    open_panel(browser, scale)
    assert scale.ask(host, b"$") == b"000.000\r"
    scale.call("PUT", "/state", {"load": "1.5"})
    assert scale.ask(host, b"$") == b"001.500\r"
    wait_for(lambda: len(traffic_texts(browser)) == 4, "four rows")

    # Paused, a request is left out for good; the one after the resume shows.
    browser.find_element("id", "pause").click()
    assert browser.find_element("id", "pause").get_attribute("aria-pressed") == "true"
    scale.call("PUT", "/state", {"load": "2.5"})
    assert scale.ask(host, b"$") == b"002.500\r"
    browser.find_element("id", "pause").click()
    assert scale.ask(host, b"$") == b"002.500\r"
    wait_for(lambda: len(traffic_texts(browser)) == 6, "the rows after the resume")
    assert traffic_texts(browser) == ["$", "000.000<CR>", "$", "001.500<CR>", "$", "002.500<CR>"]

    browser.find_element("id", "filter").send_keys("1.5")
    assert traffic_texts(browser) == ["001.500<CR>"]
    assert text_of(browser, "traffic-count") == "1 shown"
    browser.find_element("id", "download").click()
    saved = tmp_path / "traffic.jsonl"
    wait_for(saved.exists, "the download")
    lines = [json.loads(line) for line in saved.read_text().splitlines()]
    assert [(r["kind"], r["text"], r["hex"]) for r in lines] == [("reply", "001.500<CR>", "30 30 31 2e 35 30 30 0d")]
    assert lines[0]["time"].endswith("Z")

    browser.find_element("id", "clear").click()
    browser.find_element("id", "filter").clear()
    assert traffic_texts(browser) == []
    assert scale.ask(host, b"$") == b"002.500\r"
    wait_for(lambda: traffic_texts(browser) == ["$", "002.500<CR>"], "only the rows after the clear")


def test_two_tabs_stay_in_step(browser, scale):
    open_panel(browser, scale)
    first = browser.current_window_handle
    browser.switch_to.new_window("tab")
    second = browser.current_window_handle
    open_panel(browser, scale)
    watch = """
        window.stepSeen = null;
        const want = arguments[0];
        new MutationObserver(() => {
          if (window.stepSeen === null && document.getElementById('display').textContent === want)
            window.stepSeen = Date.now();
        }).observe(document.getElementById('display'), {childList: true, characterData: true, subtree: true});"""
    for change, shown in (("tab", "003.500"), ("http", "004.125"), ("stdin", "005.375")):
        for tab in (first, second):
            browser.switch_to.window(tab)
            browser.execute_script(watch, shown)
        sent = time.time() * 1000
        if change == "tab":
            entry = browser.find_element("id", "load-entry")  # in the second tab
            entry.clear()
            entry.send_keys("3.5\n")
        elif change == "http":
            scale.call("PUT", "/state", {"load": "4.125"})
        else:
            scale.process.stdin.write(b"load 5.375\n")
            scale.process.stdin.flush()
        for tab in (first, second):
            browser.switch_to.window(tab)
            seen = wait_for(lambda: browser.execute_script("return window.stepSeen"), f"{shown} in every tab")
            assert seen - sent < LIVE_LIMIT_MS + 300, change  # the typing itself takes time in the tab
    browser.switch_to.window(first)
    assert text_of(browser, "display") == "005.375"


def test_a_scenario_loads_plays_and_pauses_with_its_step_marked(browser, scale, host, tmp_path):
    steps = tmp_path / "parcel.txt"
    steps.write_text("# a parcel on the scale\n0.2 load 1.250\n30 load 2\n")
    open_panel(browser, scale)
    browser.find_element("id", "scenario-file").send_keys(str(steps))
    items = wait_for(lambda: browser.find_elements("css selector", "#scenario-steps li"), "the steps")
    assert [i.text for i in items] == ["0.200 s load 1.250", "30.000 s load 2"]
    assert items[0].get_attribute("aria-current") == "step"
    assert text_of(browser, "scenario-status") == "parcel.txt: paused, step 1 of 2 next"

    browser.find_element("id", "scenario-play").click()
    wait_for(lambda: items[1].get_attribute("aria-current") == "step", "the second step marked")
    assert scale.ask(host, b"$") == b"001.250\r"
    assert "done" in items[0].get_attribute("class")
    browser.find_element("id", "scenario-pause").click()
    wait_for(lambda: text_of(browser, "scenario-status") == "parcel.txt: paused, step 2 of 2 next", "the pause")
    assert scale.call("GET", "/scenario")["playing"] is False


@pytest.mark.parametrize("scale", [("--tcp", "127.0.0.1:0")], indirect=True)
def test_the_host_lamp_follows_a_tcp_host(browser, scale):
    open_panel(browser, scale)
    lamp = browser.find_element("id", "lamp-host")
    assert "on" not in lamp.get_attribute("class")
    address, port = scale.host_end.rsplit(":", 1)
    with socket.create_connection((address, int(port)), timeout=5) as tcp_host:
        wait_for(lambda: "on" in lamp.get_attribute("class"), "the lamp on")
        assert lamp.get_attribute("aria-label") == "Host connected: on"
        tcp_host.sendall(b"$")
        reply = b""
        while not reply.endswith(b"\r"):
            got = tcp_host.recv(64)
            assert got, "the scale closed the connection"
            reply += got
        assert reply == b"000.000\r"
    wait_for(lambda: "on" not in lamp.get_attribute("class"), "the lamp off once the host left")
    rows = [r.text for r in browser.find_elements("css selector", "#traffic tr.port")]
    assert len(rows) == 2 and rows[0].endswith(" connected") and " disconnected" in rows[1], rows


class OtherSite(http.server.BaseHTTPRequestHandler):
    """A page of another origin that tries the scale's API and its feed."""

    page = ""

    def do_GET(self):
        body = self.page.encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def test_another_origin_can_neither_read_nor_drive_the_scale(browser, scale):
    OtherSite.page = """<!DOCTYPE html><script>
      const target = "http://%s";
      window.results = {};
      const note = (name, value) => { window.results[name] = value; };
      fetch(target + "/state").then(r => r.text()).then(t => note("read", t), e => note("read", "refused"));
      fetch(target + "/state", {method: "PUT", mode: "no-cors", headers: {"Content-Type": "text/plain"},
                                body: '{"grams": 9999}'}).then(() => note("put", "sent"), () => note("put", "refused"));
      fetch(target + "/start", {method: "POST", mode: "no-cors"}).then(() => note("post", "sent"),
                                                                        () => note("post", "refused"));
      const socket = new WebSocket("ws://%s/live");
      socket.onmessage = (e) => note("live", e.data);
      socket.onclose = () => { if (!("live" in window.results)) note("live", "refused"); };
    </script>""" % (scale.control, scale.control)
    scale.call("POST", "/stop")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), OtherSite)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        browser.get(f"http://127.0.0.1:{server.server_address[1]}/")
        results = wait_for(lambda: (lambda r: r if len(r) == 4 else None)(
            browser.execute_script("return window.results")), "the other page's four attempts")
    finally:
        server.shutdown()
        server.server_close()
    assert results["read"] == "refused"
    assert results["live"] == "refused"
    state = scale.call("GET", "/state")
    assert state["grams"] == 0 and state["running"] is False


def test_panel_asks_the_browser_to_open_the_printed_address():
    with tempfile.TemporaryDirectory() as stubs:
        asked = Path(stubs) / "asked"
        opener = Path(stubs) / "xdg-open"
        opener.write_text(f'#!/bin/sh\nprintf "%s\\n" "$@" > "{asked}.part" && mv "{asked}.part" "{asked}"\n')
        opener.chmod(opener.stat().st_mode | stat.S_IXUSR)
        env = dict(os.environ, PATH=stubs + os.pathsep + os.environ.get("PATH", ""))
        running = start_program("--panel", env=env)
        try:
            assert running.panel == f"http://{running.control}/"
            assert running.control.startswith("127.0.0.1:")
            wait_for(asked.exists, "the stub browser to be asked")
            assert asked.read_text() == running.panel + "\n"
            with urllib.request.urlopen(running.panel, timeout=5) as page:
                assert b"simbalanza" in page.read()
        finally:
            stop_program(running.process)


def type_into(browser, element_id, text):
    from selenium.webdriver.common.keys import Keys

    # Over what is there, as a hand does: clear() alone would tell the page nothing.
    browser.find_element("id", element_id).send_keys(Keys.CONTROL, "a", Keys.NULL, text)


def test_the_faults_set_in_the_page_reach_the_host(browser, scale, host):
    open_panel(browser, scale)
    lamp = lambda name: "on" in browser.find_element("id", "lamp-" + name).get_attribute("class")
    assert lamp("powered") and lamp("plugged") and not lamp("faulty")

    # The next reply withheld: the host's first request goes unanswered, its second gets the new load.
    type_into(browser, "fault-drop-next", "1\n")
    wait_for(lambda: scale.call("GET", "/state")["faults"]["drop_next"] == 1, "drop next set")
    wait_for(lambda: lamp("faulty"), "the faults lamp on")
    host.write(b"$")
    wait_for(lambda: scale.call("GET", "/state")["requests"] == 1, "the request read")
    scale.call("PUT", "/state", {"load": "1.25"})
    assert scale.ask(host, b"$") == b"001.250\r"
    wait_for(lambda: browser.find_element("id", "fault-drop-next").get_attribute("value") == "0", "the count spent")

    # What is typed but not set yet outlives the states that come meanwhile.
    type_into(browser, "fault-jitter", "7")
    scale.call("PUT", "/state", {"load": "2"})
    wait_for(lambda: text_of(browser, "display") == "002.000", "the new load")
    assert browser.find_element("id", "fault-jitter").get_attribute("value") == "7"
    assert text_of(browser, "faults-edited") == "edited, not set yet"
    browser.find_element("css selector", "#faults-form button[type=submit]").click()
    wait_for(lambda: scale.call("GET", "/state")["faults"]["jitter_ms"] == 7, "the jitter set")
    wait_for(lambda: text_of(browser, "faults-edited") == "", "the edit taken")

    browser.find_element("id", "power").click()
    wait_for(lambda: not lamp("powered"), "the power lamp off")
    assert scale.call("GET", "/state")["faults"]["powered"] is False
    assert text_of(browser, "power") == "Power on"  # shown with the lamp
    browser.find_element("id", "unplug").click()
    wait_for(lambda: not lamp("plugged"), "the plug lamp off")
    assert browser.find_element("id", "plug").is_enabled()

    browser.find_element("id", "faults-clear").click()
    wait_for(lambda: lamp("powered") and lamp("plugged") and not lamp("faulty"), "a perfect scale again")
    faults = scale.call("GET", "/state")["faults"]
    assert {k: faults[k] for k in ("jitter_ms", "drop_next", "powered", "plugged")} == \
        {"jitter_ms": 0, "drop_next": 0, "powered": True, "plugged": True}


def test_faults_set_on_stdin_show_within_200_ms(browser, scale):
    open_panel(browser, scale)
    # Several in turn: a page that only hears of them at its next look at the state would miss one.
    for delay in range(31, 41):
        browser.execute_script("""
            window.delaySeen = null;
            const want = String(arguments[0]);
            const watch = setInterval(() => {
              if (document.getElementById('fault-delay').value !== want) return;
              window.delaySeen = Date.now();
              clearInterval(watch);
            }, 5);""", delay)
        sent = time.time() * 1000
        scale.process.stdin.write(b"delay %d\n" % delay)
        scale.process.stdin.flush()
        seen = wait_for(lambda: browser.execute_script("return window.delaySeen"), f"the delay of {delay} ms")
        assert seen - sent < LIVE_LIMIT_MS, delay
