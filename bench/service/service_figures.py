#!/usr/bin/env python3
"""Figures of the control service: Tavo Remote without a window (--headless, or with --window the
application under Xvfb) serving tavo-sim's converter over TCP/IP on loopback.

latency: a set through the service until the converter's wire carries the write. The wire is the
simulator's: its --verbose line for each message the host sent, read from a pipe and stamped on
arrival. Measured for a client already connected (request sent -> write on the wire -> confirmed
answer) and for the whole tavoctl command (process start -> write on the wire -> exit).

cpu: 16 clients subscribed to the converter's changes and taking meters at 30 frames/s, beside
none: the owning process's CPU (utime + stime ticks from /proc/PID/stat) in alternating rounds
of the same run. The clients run in a process of their own, so their CPU is not counted.

Run by hand, inside a network namespace of its own:
  unshare -n bash -c 'ip link set lo up; python3 bench/service/service_figures.py --build build'
Options: --sets N (latency samples each way), --seconds S and --rounds N (CPU), --only latency|cpu,
--window (the application with its window, software painting, instead of --headless)."""

import argparse
import json
import os
import queue
import random
import re
import selectors
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="ValidConnections" val="16"/>
  <VALUE name="TCPIPAddress" val="127.0.0.1"/>
  <VALUE name="UseOpenGL" val="0"/>
</PROPERTIES>
"""
CLIENTS = 16
METER_RATE = 30
WIRE_WRITE = re.compile(r"host: write (\d+) = ")


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def request(method, params=None, id=1):
    m = {"jsonrpc": "2.0", "id": id, "method": method}
    if params is not None:
        m["params"] = params
    return (json.dumps(m) + "\n").encode()


class Wire:
    """The simulator's messages from the host, each stamped when its line arrives."""

    def __init__(self, pipe):
        self.lines = queue.Queue()
        threading.Thread(target=self._read, args=(pipe,), daemon=True).start()

    def _read(self, pipe):
        for line in iter(pipe.readline, b""):
            self.lines.put((time.monotonic(), line.decode(errors="replace")))

    def drain(self):
        while not self.lines.empty():
            self.lines.get_nowait()

    def next_write(self, registers, timeout=2.0):
        """The time of the next write to one of the registers (any but the host mode's 27 when
        registers is None), and the register; None when none comes in time."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                stamp, line = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                return None
            m = WIRE_WRITE.search(line)
            if m and int(m.group(1)) != 27 and (registers is None or int(m.group(1)) in registers):
                return stamp, int(m.group(1))


class Client:
    """One connection to the control socket, reading whole lines."""

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX)
        self.sock.connect(path)
        self.buffer = b""

    def call(self, method, params=None, id=1, timeout=5.0):
        self.sock.sendall(request(method, params, id))
        return self.answer(id, timeout)

    def answer(self, id, timeout=5.0):
        deadline = time.monotonic() + timeout
        while True:
            while b"\n" in self.buffer:
                line, self.buffer = self.buffer.split(b"\n", 1)
                m = json.loads(line)
                if m.get("id") == id:
                    return m
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no answer to request %r" % id)
            self.sock.settimeout(left)
            data = self.sock.recv(65536)
            if not data:
                raise ConnectionError("the service closed the connection")
            self.buffer += data


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100.0 * (len(ordered) - 1))))]


def summary(values):
    ms = [v * 1000.0 for v in values]
    return "median %.2f ms, 99th percentile %.2f ms (min %.2f, max %.2f, n=%d)" % (
        statistics.median(ms), percentile(ms, 99), min(ms), max(ms), len(ms))


class Setup:
    """The simulator and the owning program, each with a home of its own; stopped at the end."""

    def __init__(self, args):
        self.args = args
        self.home = tempfile.mkdtemp(prefix="tavo-service-figures-")
        vark = os.path.join(self.home, "config", "Vark")
        os.makedirs(vark)
        with open(os.path.join(vark, "TavoRemote.xml"), "w") as f:
            f.write(SETTINGS)
        runtime = os.path.join(self.home, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.socket = os.path.join(runtime, "tavo-remote", "control")
        self.env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                        XDG_RUNTIME_DIR=runtime)
        self.env.pop("DISPLAY", None)
        self.procs = []

    def start(self):
        build = self.args.build
        app = os.path.join(build, "src/app/TavoRemote_artefacts/RelWithDebInfo/Tavo Remote")
        if self.args.window:
            display = ":%d" % random.randint(200, 900)
            self.procs.append(subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x860x24", "-nolisten", "tcp"],
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            while not os.path.exists("/tmp/.X11-unix/X" + display[1:]):
                time.sleep(0.05)
            self.env["DISPLAY"] = display
        sim = subprocess.Popen([os.path.join(build, "simulator/tavo-sim"), "--tcp", "127.0.0.1", "--verbose"],
                               env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.procs.append(sim)
        self.wire = Wire(sim.stdout)
        time.sleep(0.3)
        self.owner = subprocess.Popen([app] + ([] if self.args.window else ["--headless"]), env=self.env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(self.owner)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            try:
                if Client(self.socket).call("list")["result"]:
                    time.sleep(2)  # start-up reads settle
                    return
            except (OSError, KeyError, TimeoutError, ConnectionError):
                pass
            time.sleep(0.1)
        raise RuntimeError("the converter was not served within 30 s")

    def stop(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
        for p in self.procs:
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(self.home, ignore_errors=True)


def latency(setup, args):
    tavoctl = os.path.join(args.build, "src/cli/tavoctl")
    client = Client(setup.socket)

    def client_set(n):
        setup.wire.drain()
        start = time.monotonic()
        client.sock.sendall(request("set", {"name": "Monitor Out L volume", "value": "%d dB" % -(10 + n % 2)}, n))
        wire = setup.wire.next_write(registers)
        answer = client.answer(n)
        done = time.monotonic()
        if "result" not in answer or wire is None:
            raise RuntimeError("set %d: %r, wire %r" % (n, answer, wire))
        return wire, start, done

    def tavoctl_set(n):
        setup.wire.drain()
        start = time.monotonic()
        out = subprocess.run([tavoctl, "--service", "volume", "Monitor Out", str(-(10 + n % 2))], env=setup.env,
                             capture_output=True, text=True, timeout=30)
        done = time.monotonic()
        wire = setup.wire.next_write(None, timeout=0.5)
        if out.returncode != 0 or wire is None:
            raise RuntimeError("tavoctl: exit %d %r, wire %r" % (out.returncode, out.stderr, wire))
        return wire, start, done

    # The register the value lives in, from a first set.
    registers = None
    registers = {client_set(0)[0][1]}
    to_wire, to_answer = [], []
    for n in range(1, args.sets + 1):
        (wire, _), start, done = client_set(n)
        to_wire.append(wire - start)
        to_answer.append(done - start)
    print("client connected, set -> wire: " + summary(to_wire))
    print("client connected, set -> confirmed answer: " + summary(to_answer))

    tavoctl_set(0)
    to_wire, to_exit = [], []
    for n in range(1, args.tavoctl_sets + 1):
        (wire, _), start, done = tavoctl_set(n)
        to_wire.append(wire - start)
        to_exit.append(done - start)
    print("tavoctl --service volume, start -> wire: " + summary(to_wire))
    print("tavoctl --service volume, start -> exit: " + summary(to_exit))

    # The floor of those: starting and ending the program with nothing to do.
    alone = []
    for n in range(args.tavoctl_sets):
        start = time.monotonic()
        subprocess.run([tavoctl, "--help"], env=setup.env, capture_output=True, timeout=30)
        alone.append(time.monotonic() - start)
    print("tavoctl --help, start -> exit (the program's own start): " + summary(alone))


def clients_helper(path):
    """The 16 clients, in this process of their own: each subscribes and takes meters, then all
    read until stdin closes; the frames received per client are printed at the end."""
    sel = selectors.DefaultSelector()
    frames = {}
    for k in range(CLIENTS):
        c = Client(path)
        c.call("subscribe", id=1)
        c.call("meters", {"rate": METER_RATE}, id=2)
        c.sock.setblocking(False)
        frames[c] = 0
        sel.register(c.sock, selectors.EVENT_READ, c)
    sel.register(sys.stdin, selectors.EVENT_READ, None)
    print("ready", flush=True)
    started = time.monotonic()
    while True:
        for key, _ in sel.select():
            c = key.data
            if c is None:
                elapsed = time.monotonic() - started
                print(" ".join("%.1f" % (n / elapsed) for n in frames.values()), flush=True)
                return 0
            data = c.sock.recv(262144)
            if not data:
                return 1
            frames[c] += data.count(b'"method": "meters"')


def cpu(setup, args):
    ticks_per_second = os.sysconf("SC_CLK_TCK")
    results = {"none": [], "16 clients": []}
    rates = []
    for round in range(args.rounds):
        for name in ("none", "16 clients"):
            helper = None
            if name != "none":
                helper = subprocess.Popen([sys.executable, __file__, "--clients-helper", setup.socket],
                                          stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
                if helper.stdout.readline().strip() != "ready":
                    raise RuntimeError("the clients did not start")
            time.sleep(1)
            t0, c0 = time.monotonic(), cpu_ticks(setup.owner.pid)
            time.sleep(args.seconds)
            t1, c1 = time.monotonic(), cpu_ticks(setup.owner.pid)
            share = 100.0 * (c1 - c0) / ticks_per_second / (t1 - t0)
            results[name].append(share)
            line = "round %d, %s: %.2f %% of one core" % (round + 1, name, share)
            if helper is not None:
                helper.stdin.close()
                per_client = [float(x) for x in helper.stdout.readline().split()]
                helper.wait(timeout=10)
                rates += per_client
                line += " (meter frames per client: %.1f .. %.1f per second)" % (min(per_client), max(per_client))
            print(line, flush=True)
            time.sleep(1)
    none, some = statistics.mean(results["none"]), statistics.mean(results["16 clients"])
    print("owning process, mean over %d rounds of %.0f s: %.2f %% with none, %.2f %% with 16 clients: %+.2f %% of a core"
          % (args.rounds, args.seconds, none, some, some - none))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--clients-helper":
        return clients_helper(sys.argv[2])
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--sets", type=int, default=500, help="sets by a connected client")
    parser.add_argument("--tavoctl-sets", type=int, default=100, help="tavoctl commands")
    parser.add_argument("--seconds", type=float, default=20.0, help="length of one CPU round")
    parser.add_argument("--rounds", type=int, default=3, help="CPU rounds of each kind, alternating")
    parser.add_argument("--only", choices=("latency", "cpu"))
    parser.add_argument("--window", action="store_true", help="the application with its window under Xvfb")
    args = parser.parse_args()

    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    setup = Setup(args)
    try:
        setup.start()
        print("owner: %s; load average %s" % ("the application under Xvfb" if args.window else "tavo-remote --headless",
                                               " ".join("%.1f" % x for x in os.getloadavg())), flush=True)
        if args.only != "cpu":
            latency(setup, args)
        if args.only != "latency":
            cpu(setup, args)
        print("load average at the end: " + " ".join("%.1f" % x for x in os.getloadavg()))
    finally:
        setup.stop()
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
