"""A host's test suite written with the simbalanza pytest plugin: each test
gets a fresh scale of its own, so that it runs under `pytest -n 4` too.

    pip install --no-build-isolation ./python     # once; or the Debian package
    python3 -m pytest -v examples/plugin
"""

import pytest

from checkout import ScaleBusy, read_stable_weight


@pytest.fixture
def counter_scale(scale_factory):
    """The shop's scale: 30 lb by 0.01 lb, speaking MT-SICS."""
    return scale_factory(protocol="sics", unit="lb", capacity=30, division=0.01)


@pytest.mark.parametrize("load, weight", [("0", 0.0), ("1.25 lb", 1.25), ("2 kg", 4.41)])
def test_the_checkout_reads_the_weight_in_the_scales_unit(counter_scale, load, weight):
    counter_scale.motion("off")
    counter_scale.load(load)
    assert read_stable_weight(counter_scale.url) == (weight, "lb")
    assert counter_scale.wait_for_request(rb"^S\r\n$") == b"S\r\n"


def test_the_checkout_waits_for_a_tare_on_the_platter(counter_scale):
    counter_scale.motion("off")
    counter_scale.load(3, "lb")
    counter_scale.key("tare")
    assert read_stable_weight(counter_scale.url) == (0.0, "lb")


def test_a_scale_switched_off_is_reported_not_read(counter_scale):
    counter_scale.power(False)
    with pytest.raises(ScaleBusy):
        read_stable_weight(counter_scale.url, timeout=0.5)
