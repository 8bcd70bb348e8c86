"""pytest's fixtures for simbalanza-cli: `scale`, a fresh scale per test, and
`scale_factory(...)`, scales made to measure; each on its own pseudo-terminal
pair or TCP port, so that tests run side by side (pytest -n) never meet."""

import pytest

from .scale import ProgramNotFound, Scale, default_transport, find_program


def pytest_addoption(parser):
    group = parser.getgroup("simbalanza")
    group.addoption("--simbalanza-cli", metavar="PATH", default=None,
                    help="the simbalanza-cli to start (default: SIMBALANZA_CLI, the package's own, PATH)")
    group.addoption("--simbalanza-transport", choices=("virtual", "tcp"), default=None,
                    help="where the scales answer: a pseudo-terminal pair (virtual, the default "
                         "but on Windows) or TCP; SIMBALANZA_TRANSPORT says it too")


@pytest.fixture
def scale_factory(request, tmp_path):
    """scale_factory(protocol=, unit=, capacity=, division=, faults={...}, scenario=TEXT or
    Path, transport="virtual"|"tcp", seed=, args=[...]) starts a scale, ended with the test."""
    config = request.config
    started = []

    def start(transport=None, **settings):
        try:
            program = find_program(config.getoption("simbalanza_cli"))
        except ProgramNotFound as missing:
            pytest.fail(str(missing), pytrace=False)
        transport = transport or config.getoption("simbalanza_transport") or default_transport()
        scale = Scale(program, transport=transport, workdir=tmp_path, **settings)
        started.append(scale)
        return scale

    yield start
    failures = []
    for scale in started:
        try:
            scale.close()
        except Exception as failure:  # every scale ends, whichever failed
            failures.append(failure)
    if failures:
        raise failures[0]


@pytest.fixture
def scale(scale_factory):
    """A fresh scale as the program starts by default: the `dollar` protocol, 15 kg by 1 g."""
    return scale_factory()
