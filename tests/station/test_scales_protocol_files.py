"""A scales file whose scales speak protocols described in files: found beside
the scales file, read once however many scales use one, and a bad one ending
the start before anything opens. Every wait is bounded."""

import os
import shutil
import subprocess
from pathlib import Path

import pytest

from test_scales_program import PROGRAM, ask_serial, ask_tcp, scales  # noqa: F401

EXAMPLE = Path(__file__).resolve().parents[2] / "examples" / "protocols" / "acme.toml"
# A second made-up scale: W gives the gross.
BETA = Path(__file__).resolve().parents[2] / "tests" / "support" / "protocols" / "beta.toml"


def acme_line(body):
    check = 0
    for c in body.encode():
        check ^= c
    return b"\x02" + body.encode() + b"*" + f"{check:02X}".encode() + b"\r\n"


def lab(tmp_path, scales_text):
    """A folder holding the scales file and, under protocols/, the files it names."""
    folder = tmp_path / "lab"
    (folder / "protocols").mkdir(parents=True)
    shutil.copy(EXAMPLE, folder / "protocols" / "acme.toml")
    shutil.copy(BETA, folder / "protocols" / "beta.toml")
    path = folder / "lanes.toml"
    path.write_text(scales_text.replace("{folder}", str(folder)))
    return path


LAB = """control = "127.0.0.1:0"
[defaults]
protocol = "protocols/acme.toml"
weight = 1.25
[[scale]]
name = "lane{n}"
count = 2
virtual = "{folder}/lane{n}"
set = { "acme-rate-ms" = 100 }  # the file's own setting, known once it is read
[[scale]]
name = "lane3"
virtual = true
protocol = "./protocols/../protocols/acme.toml"
[[scale]]
name = "bridge"
tcp = "127.0.0.1:0"
protocol = "{folder}/protocols/beta.toml"
[[scale]]
name = "till"
virtual = true
protocol = "dollar"
"""


def test_scales_speak_the_protocol_files_their_file_names_from_its_own_folder(scales, tmp_path, monkeypatch):
    path = lab(tmp_path, LAB)
    # Relative paths are the scales file's neighbours, wherever the program is started.
    monkeypatch.chdir(tmp_path)
    run = scales(path.relative_to(tmp_path))
    protocols = run.protocols
    assert protocols == {"lane1": "acme", "lane2": "acme", "lane3": "acme", "bridge": "beta", "till": "dollar"}
    assert run.say("all: motion off", answers=5)
    line = acme_line("GS +001.250 kg")
    for name in ("lane1", "lane2", "lane3"):
        assert ask_serial(run.where[name], b"P\r\n", len(line)) == line, name
    assert ask_tcp(run.where["bridge"], b"W\r\n", 11) == b"W0001.250\r\n"
    assert ask_serial(run.where["till"]) == b"001.250\r"
    status, listed = run.call("GET", "/scales")
    assert status == 200
    assert {s["name"]: s["protocol"] for s in listed} == protocols
    # A loaded protocol is switched to like a built-in one.
    assert run.say("till: protocol beta")[0].startswith("till: ok ")
    assert ask_serial(run.where["till"], b"W\r\n", 11) == b"W0001.250\r\n"


def broken_cases(folder):
    protocols = folder / "protocols"
    (protocols / "bad.toml").write_text('name = "bad"\n[[request]]\nmatch = "P"\nreply = \'{nope}\'\n'
                                        '[[request]]\nmatch = "Q{"\n')
    (protocols / "big.toml").write_text('name = "big"\n#' + "x" * 70000 + '\n[[request]]\nmatch = "P"\n')
    (protocols / "sbi.toml").write_text('name = "sbi"\n[[request]]\nmatch = "P"\n')
    (protocols / "acme2.toml").write_text(EXAMPLE.read_text())
    os.mkfifo(protocols / "pipe.toml")
    named = f"{folder}/lanes.toml:8: protocol: {folder}/protocols"
    return [
        ("missing", "none.toml", [f"{named}/none.toml: can't be read"]),
        ("two faults, each a line", "bad.toml",
         [f"{named}/bad.toml:4: request[0].reply: {{nope}} is no field; ",
          f"{named}/bad.toml:6: request[1].match: a {{ at character 2 is never closed"]),
        ("a folder", "", [f"{named}/: is a folder, not a protocol file"]),
        ("too big", "big.toml", [f"{named}/big.toml: the file is longer than 65536 bytes"]),
        ("a pipe, which might never end", "pipe.toml", [f"{named}/pipe.toml: is not a plain file, so it isn't read"]),
        ("a name built in", "sbi.toml", [f"{named}/sbi.toml: the name sbi, or a setting's, is taken"]),
        ("another file's name", "acme2.toml", [f"{named}/acme2.toml: the name acme, or a setting's, is taken"]),
    ]


def test_a_bad_protocol_file_ends_the_start_naming_both_files_lines(tmp_path):
    path = lab(tmp_path, "")
    folder = path.parent
    for what, file, expected in broken_cases(folder):
        path.write_text(f'[[scale]]\nname = "a"\nvirtual = "{folder}/a"\nprotocol = "protocols/acme.toml"\n'
                        f'[[scale]]\nname = "b"\nvirtual = "{folder}/b"\nprotocol = "protocols/{file}"\n')
        done = subprocess.run([PROGRAM, "--scales", str(path)], capture_output=True, text=True, timeout=10)
        assert done.returncode == 2, what
        assert done.stdout == "", what
        lines = done.stderr.splitlines()
        assert len(lines) == len(expected), f"{what}: {done.stderr}"
        for line, start in zip(lines, expected):
            assert line.startswith("simbalanza-cli: " + start), f"{what}: {line}"
        assert not (folder / "a").exists() and not (folder / "b").exists(), f"{what}: a link was made"
