"""A point-of-sale program's scale code, as a host's own suite would test it:
it asks an MT-SICS scale for a stable weight in its unit."""

import re

import serial

REPLY = re.compile(rb"S (?P<status>[SD]) +(?P<value>-?[0-9.]+) (?P<unit>\w+)\r\n")


class ScaleBusy(Exception):
    pass


def read_stable_weight(url, timeout=3.0):
    """The stable weight as (value, unit), or ScaleBusy with the scale's answer."""
    with serial.serial_for_url(url, 9600, timeout=timeout) as port:
        port.write(b"S\r\n")
        answer = port.read_until(b"\n")
    found = REPLY.fullmatch(answer)
    if not found:
        raise ScaleBusy(answer)
    return float(found["value"]), found["unit"].decode()
