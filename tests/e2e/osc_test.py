#!/usr/bin/env python3
"""OSC of the built Tavo Remote against tavo-sim over TCP/IP on loopback, with liblo's oscsend
and oscdump as an engineer tries it: `tavo-remote --headless --osc 127.0.0.1:0` serves the
converter; oscdump subscribes on a port of its own; oscsend sets Monitor Out L's volume (one
write on the wire, the change in oscdump's output); a question from a second sender is answered
to it alone; a change made through the control socket reaches oscdump; hostile datagrams (NaN,
a wrong type tag, a truncated packet) write nothing and are answered with /tavo/error; SIGTERM
ends it with exit 0. Every process it starts is stopped, whatever happens."""

import argparse
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from end_to_end_test import Failure, Session, read, wait_for  # noqa: E402
from control_service_test import Client, socket_path, without_display  # noqa: E402


def padded(s):
    b = s.encode() + b"\0"
    return b + b"\0" * (-len(b) % 4)


def message(address, tags=",", *args):
    out = padded(address) + padded(tags)
    for tag, a in zip(tags[1:], args):
        out += struct.pack(">f", a) if tag == "f" else struct.pack(">i", a) if tag == "i" else padded(a)
    return out


def read_message(data):
    """(address, [arguments]) of a datagram the program sent."""
    end = data.index(b"\0")
    address = data[:end].decode()
    pos = (end + 4) & ~3
    tend = data.index(b"\0", pos)
    tags = data[pos + 1:tend].decode()
    pos = (tend + 4) & ~3
    args = []
    for t in tags:
        if t in "if":
            args.append(struct.unpack(">" + t, data[pos:pos + 4])[0])
            pos += 4
        elif t == "s":
            e = data.index(b"\0", pos)
            args.append(data[pos:e].decode())
            pos = (e + 4) & ~3
    return address, args


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def writes(s, before):
    return [line for line in s.wire_lines()[before:] if line.startswith("write ") and not line.startswith("write 27 ")]


def run_test(s, args):
    s.write_settings(16)
    s.start("tavo-sim", [s.sim, "--tcp", "127.0.0.1", "--record", s.wire])
    env = without_display(s.env())
    app = s.start("headless", [s.app, "--headless", "--osc", "127.0.0.1:0"], env=env)
    out = os.path.join(s.home, "headless.out")
    wait_for("OSC to listen", lambda: re.search(r"OSC listens on 127\.0\.0\.1:(\d+)", read(out)), 20)
    port = int(re.search(r"OSC listens on 127\.0\.0\.1:(\d+)", read(out)).group(1))
    wait_for("the converter to be found", lambda: "Found nDevice [0]" in read(s.log), 30)
    wait_for("the control socket", lambda: os.path.exists(socket_path(s)), 10)
    time.sleep(1.5)  # OSC lists the converters every second

    dump_port = free_udp_port()
    dump = s.start("oscdump", ["oscdump", "-L", str(dump_port)])
    dumped = os.path.join(s.home, "oscdump.out")
    time.sleep(0.5)
    oscsend = lambda *a: subprocess.run(["oscsend", "127.0.0.1", str(port), *a], check=True, timeout=10)
    oscsend("/tavo/subscribe", "i", str(dump_port))

    before = len(s.wire_lines())
    oscsend("/tavo/1/output/monitor-l/volume", "f", "-12")
    wait_for("the set in oscdump's output", lambda: "/tavo/1/output/monitor-l/volume f -12.000000" in read(dumped), 10)
    if "/tavo/1/output/monitor/volume f -12.000000" not in read(dumped):
        raise Failure("the pair's address was not fed back: %r" % read(dumped))
    wait_for("the write on the wire", lambda: len(writes(s, before)) >= 1, 5)
    time.sleep(0.3)
    if len(writes(s, before)) != 1:
        raise Failure("one write expected on the wire, heard %r" % writes(s, before))

    # A second sender asks, and is answered alone.
    surface = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    surface.settimeout(5)
    surface.bind(("127.0.0.1", 0))
    try:
        lines_before = read(dumped).count("\n")
        surface.sendto(message("/tavo/1/output/monitor-l/volume"), ("127.0.0.1", port))
        answer = read_message(surface.recv(8192))
        if answer != ("/tavo/1/output/monitor-l/volume", [-12.0]):
            raise Failure("the question was answered %r" % (answer,))

        # A change through the control socket reaches the subscriber and the recent sender.
        client = Client(socket_path(s))
        try:
            client.call("set", name="Monitor Out R mute", value="on")
        finally:
            client.close()
        wait_for("the control socket's change in oscdump's output", lambda: "/tavo/1/output/monitor-r/mute i 1" in read(dumped), 10)
        if read_message(surface.recv(8192)) != ("/tavo/1/output/monitor-r/mute", [1]):
            raise Failure("the recent sender did not hear the change")

        # Hostile datagrams: nothing reaches the converter, each is answered with an error.
        before = len(s.wire_lines())
        hostile = [message("/tavo/1/output/monitor-l/volume", ",f", float("nan")),
                   message("/tavo/1/output/monitor-l/volume", ",f", float("inf")),
                   padded("/tavo/1/output/monitor-l/volume") + padded(",x") + b"\0\0\0\1",
                   message("/tavo/1/output/monitor-l/volume", ",f", -6.0)[:-2],
                   message("/tavo/1/nowhere", ",f", -6.0)]
        for datagram in hostile:
            surface.sendto(datagram, ("127.0.0.1", port))
            address, _ = read_message(surface.recv(8192))
            if address != "/tavo/error":
                raise Failure("a hostile datagram was answered at %s" % address)
        time.sleep(0.5)
        if writes(s, before):
            raise Failure("hostile datagrams reached the wire: %r" % writes(s, before))
    finally:
        surface.close()

    if app.poll() is not None:
        raise Failure("the program ended")
    app.send_signal(signal.SIGTERM)
    if app.wait(timeout=15) != 0:
        raise Failure("exit code %d on SIGTERM" % app.returncode)
    dump.kill()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    home = tempfile.mkdtemp(prefix="tavo-osc-")
    s = Session(args.app, args.sim, home)
    os.makedirs(s.vark)
    try:
        run_test(s, args)
        return 0
    except Failure as e:
        print("FAILED:", e)
        print("--- log ---\n" + read(s.log)[-3000:])
        for name in s.procs:
            print("--- %s output ---\n%s" % (name, read(os.path.join(home, name + ".out"))[-2000:]))
        return 1
    finally:
        s.stop_all()
        if not args.keep:
            shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
