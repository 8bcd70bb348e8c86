"""A running simbalanza-cli: started on a virtual pair or TCP, driven over its
control interface, its traffic read from its JSON log."""

import json
import os
import queue
import re
import shutil
import subprocess
import tempfile
import threading
import time
import urllib.error
import urllib.request
from pathlib import Path

PROGRAM_NAME = "simbalanza-cli.exe" if os.name == "nt" else "simbalanza-cli"
START_TIMEOUT = 10.0  # seconds until the `ready` line
STOP_TIMEOUT = 5.0  # seconds the program gets to end once asked
CALL_TIMEOUT = 5.0  # seconds a control request may take


class ScaleError(Exception):
    """The scale couldn't start, refused a request, or ended badly."""


class ProgramNotFound(ScaleError):
    """No simbalanza-cli where it was looked for."""


def default_transport():
    """Pseudo-terminals where there are some; TCP on Windows."""
    return os.environ.get("SIMBALANZA_TRANSPORT") or ("virtual" if os.name == "posix" else "tcp")


def find_program(named=None):
    """The program: `named` (an option), else SIMBALANZA_CLI, else one installed
    beside this package (its bin/), else simbalanza-cli on PATH."""
    advice = ("Install it (the simbalanza package, or `cmake --install` of a build), put it on PATH, "
              "or name it: pytest --simbalanza-cli PATH, or SIMBALANZA_CLI=PATH.")
    # One named is the one meant: never another in its place.
    for candidate, where in ((named, "given"), (os.environ.get("SIMBALANZA_CLI"), "SIMBALANZA_CLI")):
        if candidate:
            if Path(candidate).is_file():
                return str(candidate)
            raise ProgramNotFound(f"simbalanza-cli was not found at {candidate} ({where}). {advice}")
    looked = []
    bundled = Path(__file__).resolve().parent / "bin" / PROGRAM_NAME
    if bundled.is_file():
        return str(bundled)
    looked.append(str(bundled))
    on_path = shutil.which(PROGRAM_NAME)
    if on_path:
        return on_path
    looked.append(f"{PROGRAM_NAME} on PATH")
    raise ProgramNotFound("simbalanza-cli was not found (looked at: " + ", ".join(looked) + "). " + advice)


def ready_fields(line):
    """`ready WHERE control ADDRESS ...` as {"where": WHERE, "control": ADDRESS, ...}, read by
    the fields' names, so that their order and fields added later change nothing; None for
    any other line."""
    words = line.split()
    if len(words) < 2 or words[0] != "ready":
        return None
    fields = {"where": words[1]}
    fields.update(zip(words[2::2], words[3::2]))
    return fields


def _read_lines(stream, into):
    for line in iter(stream.readline, ""):
        into(line)
    into(None)


class Scale:
    """One running simbalanza-cli.

    `url` is the host's end for `serial.serial_for_url` (a pseudo-terminal's path, or
    socket://127.0.0.1:PORT), `control` the control interface's base URL. The methods
    answer the scale's state as a dict, and raise ScaleError with the scale's reason
    when it refuses."""

    def __init__(self, program, transport="virtual", protocol=None, unit=None, capacity=None,
                 division=None, faults=None, scenario=None, seed=None, args=(), workdir=None):
        if transport not in ("virtual", "tcp"):
            raise ValueError(f"transport is 'virtual' or 'tcp', not {transport!r}")
        self.transport = transport
        command = [program, *(["--virtual"] if transport == "virtual" else ["--tcp", "0"]),
                   "--control", "0", "--log-format", "json", "--quit-on-eof"]
        for option, value in (("--protocol", protocol), ("--unit", unit), ("--capacity", capacity),
                              ("--division", division), ("--seed", seed)):
            if value is not None:
                command += [option, str(value)]
        if scenario is not None:
            command += ["--scenario", str(self._scenario_file(scenario, workdir))]
        command += [str(a) for a in args]
        self.command = command
        self._lines = queue.Queue()
        self._traffic = []
        self._messages = []
        self._heard = threading.Condition()
        self._waited = 0  # requests before this index were matched by wait_for_request
        self._ended = False
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, encoding="utf-8",
                                        errors="replace", bufsize=1)
        threading.Thread(target=_read_lines, args=(self.process.stdout, self._lines.put), daemon=True).start()
        threading.Thread(target=_read_lines, args=(self.process.stderr, self._hear), daemon=True).start()
        try:
            self.ready = self._wait_for_ready()
            where = self.ready["where"]
            self.url = where if transport == "virtual" else f"socket://{where}"
            self.control = "http://" + self.ready["control"]
            if faults:
                self.faults(**faults)
        except BaseException:
            self._kill()
            raise

    @staticmethod
    def _scenario_file(scenario, workdir):
        """A path as it is; steps given as text go to a file of their own."""
        if isinstance(scenario, Path):
            return scenario
        fd, path = tempfile.mkstemp(prefix="scenario-", suffix=".txt", dir=workdir)
        with os.fdopen(fd, "w", encoding="utf-8") as file:
            file.write(scenario)
        return path

    def _wait_for_ready(self):
        deadline = time.monotonic() + START_TIMEOUT
        seen = []
        while True:
            left = deadline - time.monotonic()
            try:
                line = self._lines.get(timeout=max(left, 0))
            except queue.Empty:
                line = None
                seen.append(f"(nothing more within {START_TIMEOUT:g} s)")
            if line is None:
                break
            seen.append(line.rstrip("\n"))
            fields = ready_fields(line)
            if fields and "control" in fields:
                return fields
        self._kill()
        with self._heard:
            said = self._messages[-5:]
        raise ScaleError(f"{' '.join(self.command)} gave no ready line: stdout {seen!r}, stderr {said!r}, "
                         f"exit status {self.process.returncode}")

    def _hear(self, line):
        with self._heard:
            if line is None:
                self._ended = True
            else:
                try:
                    record = json.loads(line)
                except ValueError:
                    record = None
                if isinstance(record, dict) and "dir" in record:
                    record["bytes"] = bytes.fromhex(record.get("hex", ""))
                    self._traffic.append(record)
                else:
                    self._messages.append(line.rstrip("\n"))
            self._heard.notify_all()

    # ---- the control interface ----

    def call(self, method, path, body=None):
        """One request; the answer's JSON, or ScaleError with the scale's reason."""
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.control + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=CALL_TIMEOUT) as answer:
                return json.load(answer)
        except urllib.error.HTTPError as refused:
            try:
                reason = json.load(refused).get("error", refused.reason)
            except ValueError:
                reason = refused.reason
            raise ScaleError(f"{method} {path}: {refused.code} {reason}") from None

    def state(self):
        return self.call("GET", "/state")

    def set(self, **fields):
        """Any fields of the state at once (PUT /state): all of them, or none when one is wrong."""
        return self.call("PUT", "/state", fields)

    def load(self, value, unit=None):
        """The load on the platter: kg, or VALUE in UNIT (`load(5.025, "lb")`)."""
        return self.set(load=str(value) if unit is None else f"{value} {unit}")

    def tare(self, value=True, unit=None):
        """Takes the gross as tare; False clears it; a value (kg, or in `unit`) presets it."""
        if value is True or value is False:
            return self.set(tare=value)
        return self.set(tare=str(value) if unit is None else f"{value} {unit}")

    def zero(self):
        return self.set(zero=True)

    def motion(self, mode):
        """"auto", "on" or "off"; True and False for on and off."""
        return self.set(motion={True: "on", False: "off"}.get(mode, mode))

    def unit(self, name):
        return self.set(unit=name)

    def count(self, value=None, unit=None):
        """Counts pieces of VALUE (kg, or in `unit`: `count(0.81, "g")`); `count()` weighs again."""
        if value is None:
            return self.set(piece_weight=None)
        return self.set(piece_weight=str(value) if unit is None else f"{value} {unit}")

    def protocol(self, name):
        return self.set(protocol=name)

    def faults(self, **fields):
        """PUT /faults: delay_ms, jitter_ms, pace, drop, drop_next, garble, truncate, noise_d, powered."""
        return self.call("PUT", "/faults", fields)

    def power(self, on=True):
        return self.faults(powered=bool(on))

    def unplug(self, seconds=None):
        """The cable pulled, for `seconds` or until plug()."""
        return self.call("POST", "/unplug", {} if seconds is None else {"seconds": seconds})

    def plug(self):
        return self.call("POST", "/plug")

    def key(self, name, held=False):
        """An operator's press of tare, zero, print or home."""
        return self.call("POST", "/key", {"key": name, "held": bool(held)})

    def start(self):
        return self.call("POST", "/start")

    def stop(self):
        return self.call("POST", "/stop")

    # ---- the traffic ----

    def traffic(self):
        """Every delivery and reply so far, oldest first: dicts with `dir` ("rx" from the host,
        "tx" to it), `bytes`, `text` and `ms` since the start, as the program logs them."""
        with self._heard:
            return [dict(record) for record in self._traffic]

    def requests(self):
        """The bytes of every delivery from the host so far."""
        return [record["bytes"] for record in self.traffic() if record["dir"] == "rx"]

    def wait_for_request(self, pattern, timeout=5.0):
        """The first request from the host matching `pattern` (a regex, bytes or str, searched
        in the request's bytes) after those matched by earlier calls; ScaleError after `timeout`
        seconds without one."""
        if isinstance(pattern, str):
            pattern = pattern.encode("latin-1")
        wanted = re.compile(pattern)
        deadline = time.monotonic() + timeout
        with self._heard:
            while True:
                for index in range(self._waited, len(self._traffic)):
                    record = self._traffic[index]
                    if record["dir"] == "rx" and wanted.search(record["bytes"]):
                        self._waited = index + 1
                        return record["bytes"]
                left = deadline - time.monotonic()
                if left <= 0 or self._ended:
                    got = [r["bytes"] for r in self._traffic[self._waited:] if r["dir"] == "rx"]
                    raise ScaleError(f"no request matching {pattern!r} within {timeout:g} s; "
                                     f"the host sent {got!r}")
                self._heard.wait(left)

    def messages(self):
        """What the program said on stderr besides its traffic: events, warnings."""
        with self._heard:
            return list(self._messages)

    # ---- the end ----

    def close(self):
        """Ends the program as a closed stdin does (--quit-on-eof); ScaleError when it
        ended badly, with what it said."""
        if self.process.poll() is None:
            try:
                self.process.stdin.close()
            except OSError:
                pass
            try:
                self.process.wait(timeout=STOP_TIMEOUT)
            except subprocess.TimeoutExpired:
                self._kill()
                raise ScaleError(f"simbalanza-cli didn't end within {STOP_TIMEOUT:g} s of its input's end")
        status = self.process.returncode
        if status != 0:
            raise ScaleError(f"simbalanza-cli ended with status {status}: {self.messages()[-5:]!r}")

    def _kill(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *failure):
        if failure[0] is None:
            self.close()
        else:
            self._kill()
