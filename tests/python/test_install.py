"""`pip install ./python` as a user runs it, offline, into a fresh virtual
environment; then a host's ten-line test file passes with the installed
plugin, found by pytest itself, under four workers, on both transports."""

import os
import shutil
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

SOURCE = Path(__file__).resolve().parents[2] / "python"
TRANSPORTS = ["virtual", "tcp"] if os.name == "posix" else ["tcp"]

HOST_TESTS = textwrap.dedent("""
    import pytest, serial

    @pytest.mark.parametrize("kg, reply", [(0, b"000.000\\r"), (1.234, b"001.234\\r"), (15, b"015.000\\r")])
    def test_the_host_reads_the_weight(scale, kg, reply):
        scale.load(kg)
        host = serial.serial_for_url(scale.url, 9600, timeout=2)
        host.write(b"$\\r")
        assert host.read_until(b"\\r") == reply
        host.close()
""")


@pytest.fixture(scope="module")
def installed(tmp_path_factory):
    """The environment's python, with the package installed from a copy of
    the sources (pip builds in the tree it is given)."""
    work = tmp_path_factory.mktemp("install")
    shutil.copytree(SOURCE, work / "python", ignore=shutil.ignore_patterns("build", "*.egg-info"))
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", work / "venv"], check=True)
    python = work / "venv" / "bin" / "python"
    # No index: nothing may come from the network, the build backend is Debian's.
    done = subprocess.run([python, "-m", "pip", "install", "--no-index", "--no-build-isolation", work / "python"],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stdout + done.stderr
    return python


@pytest.mark.parametrize("transport", TRANSPORTS)
def test_a_host_suite_passes_with_the_installed_plugin(installed, tmp_path, transport):
    (tmp_path / "test_host.py").write_text(HOST_TESTS)
    environment = dict(os.environ, SIMBALANZA_TRANSPORT=transport)
    environment.pop("PYTEST_DISABLE_PLUGIN_AUTOLOAD", None)
    environment.pop("PYTHONPATH", None)
    done = subprocess.run([installed, "-m", "pytest", "-q", "-p", "no:cacheprovider", "-n", "4", "test_host.py"],
                          cwd=tmp_path, env=environment, capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stdout + done.stderr
    assert "3 passed" in done.stdout, done.stdout
