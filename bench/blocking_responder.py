#!/usr/bin/python3
"""A blocking pyserial responder: what a host's own test double would be.
Answers any read holding "$". Usage: blocking_responder.py PORT_PATH"""
import sys

import serial


def main():
    port = serial.Serial(sys.argv[1], 9600, timeout=None)
    print("ready", flush=True)
    while True:
        data = port.read(1)
        data += port.read(port.in_waiting)
        if b"$" in data:
            port.write(b"000.000\r")


if __name__ == "__main__":
    main()
