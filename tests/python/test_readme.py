"""The README's quick start as a user runs it: the command-line scale and a
host reading its weight, and a host's test with the pytest plugin, with the
outputs the README shows."""

import os
import re
import signal
import subprocess
import sys
from pathlib import Path

README = (Path(__file__).resolve().parents[2] / "README.md").read_text()
QUICK = README[README.index("## Quick start"):README.index("## The two commands")]
PROGRAM = os.environ["SIMBALANZA_CLI"]


def blocks(language):
    return re.findall(rf"```{language}\n(.*?)```", QUICK, re.S)


def test_the_command_line_scale_answers_the_host_as_shown(tmp_path):
    scale, host = blocks("sh")[:2]
    command = scale.splitlines()[0].replace("/tmp/", f"{tmp_path}/").replace("scripts/run.sh cli", PROGRAM)
    shown_ready = scale.splitlines()[1]
    process = subprocess.Popen(command.split(), stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                               start_new_session=True)
    try:
        ready = process.stdout.readline()
        assert re.fullmatch(r"# ready /dev/pts/\d+", shown_ready) and re.fullmatch(r"ready /dev/pts/\d+\n", ready)
        asked = host.splitlines()[0].replace("/tmp/", f"{tmp_path}/")
        done = subprocess.run(["bash", "-c", asked.replace("python3", sys.executable, 1)], capture_output=True,
                              text=True, timeout=30)
        assert done.stdout.strip() == host.splitlines()[1][2:], done.stderr
    finally:
        os.killpg(process.pid, signal.SIGTERM)
        process.wait(timeout=10)


def test_the_host_test_passes_with_the_plugin(tmp_path):
    (tmp_path / "test_host.py").write_text(blocks("python")[0])
    done = subprocess.run([sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", "-p", "simbalanza.plugin",
                           "test_host.py"], cwd=tmp_path, capture_output=True, text=True, timeout=60)
    assert done.returncode == 0 and "1 passed" in done.stdout, done.stdout + done.stderr
