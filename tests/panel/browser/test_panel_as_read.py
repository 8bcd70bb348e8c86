"""The panel as a person reads it, in headless Chromium: weights in the scale's
unit at its division, errors beside their control, a late tab that sees what
came before it, a scale unplugged, switched off or gone, a list that changes
when its choice is made."""

import pytest
import serial

from test_panel import (WAIT, browser, host, open_panel, scale, start_program, stop_program,  # noqa: F401
                        text_of, traffic_texts, type_into, wait_for)

LB_SCALE = ("--protocol", "sics", "--unit", "lb", "--capacity", "30", "--division", "0.01")
BALANCE = ("--protocol", "sics", "--unit", "g", "--capacity", "220", "--division", "0.0001")


def lamp_label(browser, name):
    return browser.find_element("id", "lamp-" + name).get_attribute("aria-label")


@pytest.mark.parametrize("scale, typed, shown, unit, slider_max", [
    (LB_SCALE, "12.34", "12.34", "lb", "6000"),
    (BALANCE, "12.3456", "12.3456", "g", "4400000"),
], indirect=["scale"])
def test_every_weight_is_in_the_scales_unit_at_its_division(browser, scale, host, typed, shown, unit, slider_max):
    open_panel(browser, scale)
    assert text_of(browser, "slider-unit") == unit
    assert browser.find_element("id", "load-slider").get_attribute("max") == slider_max
    type_into(browser, "load-entry", typed + "\n")
    wait_for(lambda: text_of(browser, "gross") == f"{shown} {unit}", "the gross in the unit")
    assert text_of(browser, "net") == f"{shown} {unit}"
    assert text_of(browser, "slider-reading") == f"{shown} {unit}"
    assert text_of(browser, "display") == shown
    assert browser.find_element("id", "chart").get_attribute("aria-label").startswith(f"Net weight in {unit}")
    type_into(browser, "preset-entry", "1\n")
    wait_for(lambda: text_of(browser, "tare").endswith(unit) and text_of(browser, "tare").startswith("1.00"),
             "the preset tare in the unit")
    # The slider moves by divisions: one step up is one d more on the scale.
    slider = browser.find_element("id", "load-slider")
    browser.execute_script("arguments[0].value = Number(arguments[0].value) + 1;"
                           "arguments[0].dispatchEvent(new Event('input', {bubbles: true}));", slider)
    division = scale.call("GET", "/state")["division_shown"]
    more = f"{float(shown) + float(division):.{len(division.split('.')[1])}f}"
    wait_for(lambda: scale.call("GET", "/state")["load_shown"] == more, "one division more")


AND_BALANCE = ("--protocol", "and", "--unit", "g", "--capacity", "122", "--division", "0.001")


@pytest.mark.parametrize("scale", [AND_BALANCE], indirect=True)
def test_grains_are_offered_and_a_piece_weight_makes_the_page_and_the_host_count(browser, scale, host):
    open_panel(browser, scale)
    assert "gn" in [o.text for o in browser.find_elements("css selector", "#unit-choice option")]
    scale.call("PUT", "/state", {"unit": "gn", "load": "27.34 gn", "motion": "off"})
    wait_for(lambda: text_of(browser, "display") == "27.34" and text_of(browser, "display-unit") == "gn",
             "the balance in grains")
    assert scale.ask(host, b"Q\r\n", b"\n") == b"ST,+00027.34 GN\r\n"
    assert text_of(browser, "pieces") == "not counting"
    assert not browser.find_element("id", "count-off").is_enabled()
    type_into(browser, "piece-entry", "0.5\n")
    wait_for(lambda: text_of(browser, "display") == "55" and text_of(browser, "display-unit") == "pcs",
             "the count on the display")
    assert text_of(browser, "pieces") == "55"
    assert text_of(browser, "piece-weight") == "0.5 gn"
    assert scale.ask(host, b"Q\r\n", b"\n") == b"QT,+00000055 PC\r\n"
    browser.find_element("id", "count-off").click()
    wait_for(lambda: text_of(browser, "display") == "27.34", "the weight again")
    assert scale.ask(host, b"Q\r\n", b"\n") == b"ST,+00027.34 GN\r\n"
    # A sample: what lies there is 20 pieces; twice the load is 40.
    type_into(browser, "sample-entry", "20\n")
    wait_for(lambda: text_of(browser, "pieces") == "20", "the sample's count")
    assert text_of(browser, "piece-weight") == "1.367 gn"
    scale.call("PUT", "/state", {"load": "54.68 gn"})
    wait_for(lambda: text_of(browser, "display") == "40", "twice the sample")


@pytest.mark.parametrize("scale", [LB_SCALE], indirect=True)
def test_an_error_stands_beside_the_control_that_caused_it_in_plain_words(browser, scale, tmp_path):
    open_panel(browser, scale)
    type_into(browser, "load-entry", "100\n")
    error = wait_for(lambda: browser.find_elements("css selector", "#load-form .error"), "the load's error")[0]
    wait_for(lambda: "lb" in error.text, "the error in the scale's unit")
    assert text_of(browser, "message") == ""

    big = tmp_path / "long.txt"
    big.write_text("".join(f"{i / 10:.1f} load 1\n" for i in range(600)))  # about 7 KB
    assert big.stat().st_size > 4096
    small = tmp_path / "short.txt"
    small.write_text("0.0 load 1\n")
    browser.find_element("id", "scenario-file").send_keys(str(small))
    wait_for(lambda: text_of(browser, "scenario-status").startswith("short.txt"), "the small one loaded")
    browser.find_element("id", "scenario-file").send_keys(str(big))
    beside = wait_for(lambda: [e for e in browser.find_elements("css selector", ".scenario .error") if e.text],
                      "the scenario's error")[0]
    assert beside.text == "the file is larger than 4 KiB; the scenario loaded before stays"
    assert text_of(browser, "scenario-status").startswith("short.txt")
    assert text_of(browser, "message") == ""
    # Set right, the control's error goes.
    type_into(browser, "load-entry", "10\n")
    wait_for(lambda: error.text == "", "the load's error gone")


def test_a_tab_opened_late_sees_the_traffic_and_weights_before_it(browser, scale, host):
    for load in ("1.250", "2.500"):
        scale.call("PUT", "/state", {"load": load})
        assert scale.ask(host, f"${load}\r".encode()) == f"00{load}\r".encode()
    open_panel(browser, scale)
    texts = wait_for(lambda: traffic_texts(browser) if len(traffic_texts(browser)) >= 4 else None,
                     "the earlier traffic")
    assert texts[:4] == ["$1.250<CR>", "001.250<CR>", "$2.500<CR>", "002.500<CR>"]
    # The chart's line starts before the tab did: the weights came with the feed.
    weights, opened = browser.execute_script("return [samples, performance.timeOrigin]")
    assert weights[-1]["kg"] == "2.500"
    assert weights[0]["at"] < opened
    assert all(a["kg"] != b["kg"] for a, b in zip(weights, weights[1:])), weights  # each change once


def test_a_tab_that_reconnects_shows_no_event_twice(browser, scale, host):
    scale.ask(host, b"$\r")
    open_panel(browser, scale)
    wait_for(lambda: len(traffic_texts(browser)) == 2, "the exchange")
    browser.execute_script("location.reload()")
    open_panel(browser, scale)
    wait_for(lambda: len(traffic_texts(browser)) == 2, "the exchange once")
    assert traffic_texts(browser) == ["$<CR>", "000.000<CR>"]


def test_unplugged_and_switched_off_show_on_the_display_and_lamps(browser, scale):
    open_panel(browser, scale)
    scale.call("POST", "/unplug")
    wait_for(lambda: text_of(browser, "display") == "unplugged", "unplugged on the display")
    assert lamp_label(browser, "lost").endswith(": on")
    scale.call("POST", "/plug")
    scale.call("PUT", "/faults", {"powered": False})
    wait_for(lambda: text_of(browser, "display") == "off", "off on the display")
    scale.call("PUT", "/faults", {"powered": True})
    wait_for(lambda: text_of(browser, "display") == "000.000", "the weight again")
    assert lamp_label(browser, "lost").endswith(": off")


def test_after_the_program_ends_nothing_acts_and_no_lamp_knows(browser, scale):
    open_panel(browser, scale)
    stop_program(scale.process)
    wait_for(lambda: not browser.find_element("id", "stop").is_enabled(), "the controls disabled")
    enabled = browser.execute_script(
        "return [...document.querySelectorAll('button, input, select')].filter((c) => !c.disabled)"
        ".map((c) => c.closest('section').className)")
    # Only the traffic view's own: what came before the end can still be filtered and downloaded.
    assert set(enabled) == {"traffic"}, enabled
    labels = browser.execute_script(
        "return [...document.querySelectorAll('.lamps li')].map((l) => l.getAttribute('aria-label'))")
    assert labels and all(label.endswith(": unknown") for label in labels), labels
    assert "ended" in text_of(browser, "feed")


def test_a_virtual_paths_name_heads_the_page(browser, tmp_path):
    path = tmp_path / "scale"
    running = start_program("--virtual", str(path), "--control", "0")
    try:
        open_panel(browser, running)
        assert text_of(browser, "where") == f"{path} ({running.host_end})"
    finally:
        stop_program(running.process)


def test_a_list_changes_when_its_choice_is_made_not_at_each_arrow_key(browser, scale):
    from selenium.webdriver.common.keys import Keys

    open_panel(browser, scale)
    protocol = browser.find_element("id", "protocol")
    protocol.send_keys(Keys.ARROW_DOWN)
    protocol.send_keys(Keys.ARROW_DOWN)
    chosen = protocol.get_attribute("value")
    assert chosen != "dollar"
    assert scale.call("GET", "/state")["protocol"] == "dollar"
    protocol.send_keys(Keys.ENTER)
    wait_for(lambda: scale.call("GET", "/state")["protocol"] == chosen, "the choice made")


def test_the_page_writes_every_byte_as_the_programs_log_does(browser, tmp_path):
    import subprocess

    from test_panel import PROGRAM, START_TIMEOUT, Scale

    log = tmp_path / "log.txt"
    with open(log, "w") as stderr:
        process = subprocess.Popen([PROGRAM, "--virtual", "--control", "0", "--log"], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=stderr)
    try:
        ready = process.stdout.readline().decode().split()
        assert ready and ready[0] == "ready", ready
        running = Scale(process, ready[1], ready[3], None)
        open_panel(browser, running)
        every_byte = bytes(range(256))
        with serial.Serial(running.host_end, 9600, timeout=2) as host:
            host.write(every_byte)
            assert host.read_until(b"\r") == b"000.000\r"
        received = lambda: browser.execute_script(
            "return [...document.querySelectorAll('#traffic tr.request td.text')].map((td) => td.innerText)")
        wait_for(lambda: "".join(received()).endswith("<0xFF>"), "the last byte shown")
        shown = received()
    finally:
        stop_program(process)
    logged = [line.split(" ", 2)[2].rsplit(" | ", 1)[0] for line in log.read_text("latin-1").splitlines()
              if " rx " in line]
    # However the link's reads cut them, the same bytes in the same words.
    assert "".join(shown) == "".join(logged)
    assert "".join(logged).startswith("<NUL><SOH>") and "<0x3C>" in "".join(logged)
