#!/usr/bin/env python3
"""tavoctl as a program against tavo-sim over TCP/IP on loopback (a fixed 127.0.0.1 address: no
beacon leaves the machine). Checks what only the real program shows: it finds the converter over
the network, its --json output carries the values of its text output, Ctrl-C, SIGTERM and SIGHUP during
`meters --watch` end it with exit 0 after the goodbye the application sends at exit, and a
converter that falls silent mid-command ends it with exit 1 within the timeout.
Every process it starts is stopped, whatever happens."""

import argparse
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from end_to_end_test import Failure, wait_for  # noqa: E402


class Session:
    def __init__(self, tavoctl, sim, home):
        self.tavoctl, self.sim, self.home = tavoctl, sim, home
        self.wire = os.path.join(home, "wire.txt")
        # A runtime folder of its own: no Tavo Remote of the user serves it, tavoctl uses the links.
        runtime = os.path.join(home, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        self.env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_RUNTIME_DIR=runtime)
        self.procs = []

    def start_sim(self, *faults):
        out = open(os.path.join(self.home, "sim.out"), "a")
        p = subprocess.Popen([self.sim, "--tcp", "127.0.0.1", "--record", self.wire, *faults], stdout=out, stderr=subprocess.STDOUT)
        self.procs.append(p)
        return p

    def run(self, *args, timeout=20):
        return subprocess.run([self.tavoctl, "--address", "127.0.0.1", *args], capture_output=True, text=True,
                              env=self.env, timeout=timeout)

    def watch(self, *args):
        p = subprocess.Popen([self.tavoctl, "--address", "127.0.0.1", "meters", "--watch", *args],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=self.env)
        self.procs.append(p)
        return p

    def wire_lines(self):
        try:
            with open(self.wire) as f:
                return [line.split("\t", 1)[1].strip() for line in f if "\t" in line]
        except FileNotFoundError:
            return []

    def stop_all(self):
        for p in self.procs:
            if p.poll() is None:
                try:
                    p.send_signal(signal.SIGCONT)
                except ProcessLookupError:
                    pass
                p.kill()
        for p in self.procs:
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


def found_and_json(s):
    """list finds the simulated converter; --json carries what the text says."""
    for _ in range(50):  # the simulator may still be starting
        listed = s.run("list", "--timeout", "2")
        if listed.returncode == 0:
            break
    expect(listed.returncode == 0, "list: exit %d, %s" % (listed.returncode, listed.stderr))
    text = listed.stdout.strip()
    entries = json.loads(s.run("list", "--json").stdout)
    expect(len(entries) == 1 and len(text.splitlines()) == 1, "one converter listed: " + text)
    e = entries[0]
    expect(text == "0: %s [%s] model %s, firmware %s of %s, serial %s, XBay empty"
           % (e["name"], e["link"], e["model"], e["firmware"], e["firmware_date"], e["serial"]),
           "list text and JSON differ: %s / %s" % (text, e))

    got = s.run("get", "REG_CLOCK").stdout.strip()
    g = json.loads(s.run("get", "REG_CLOCK", "--json").stdout)[0]
    expect(got == "%s (%d) = %s" % (g["name"], g["address"], g["value"]), "get text and JSON differ: %s / %s" % (got, g))

    expect(s.run("volume", "Monitor Out", "-20").returncode == 0, "volume")
    vol = json.loads(s.run("volume", "Monitor Out", "--json").stdout)
    expect([v["db"] for v in vol] == [-20.0, -20.0], "volume JSON: %s" % vol)
    print("list, get, volume and their JSON: ok")


def watch_ends_on(s, sig):
    """A signal during meters --watch: exit 0, and the goodbye on the wire."""
    before = len(s.wire_lines())
    watch = s.watch("--interval", "0.2", "Line In")
    lines = []
    wait_for("two meter lines", lambda: len(lines) >= 2 or lines.append(watch.stdout.readline()) or False, 10)
    expect(all("Line In L" in line for line in lines), "meter lines: %s" % lines)
    watch.send_signal(sig)
    code = watch.wait(timeout=10)
    expect(code == 0, "%s: exit %d, %s" % (signal.Signals(sig).name, code, watch.stderr.read()))
    wait_for("the goodbye", lambda: s.wire_lines()[before:][-2:] == ["command 2", "write 27 = 0"], 5)
    expect("write 27 = 6" in s.wire_lines()[before:], "the watch set the reporting mode")
    print("%s during meters --watch: ok" % signal.Signals(sig).name)


def silence_mid_command(s, sim):
    """The converter stops answering while meters are watched: exit 1 within the timeout."""
    watch = s.watch("--interval", "0.2", "--timeout", "2")
    watch.stdout.readline()
    sim.send_signal(signal.SIGSTOP)
    stopped = time.monotonic()
    try:
        code = watch.wait(timeout=10)
        took = time.monotonic() - stopped
    finally:
        sim.send_signal(signal.SIGCONT)
    err = watch.stderr.read()
    expect(code == 1, "exit %d after silence, %s" % (code, err))
    expect("no answer from the converter within 2 s" in err, "message: " + err)
    expect(took < 3.0, "took %.1f s after the silence began" % took)
    print("silence mid-command: exit 1 after %.1f s: ok" % took)


def drop_mid_command(s, sim):
    """The connection drops while meters are read: exit 1 at most the timeout after the drop."""
    sim.kill()
    sim.wait(timeout=10)
    sim = s.start_sim("--drop-after", "1")
    time.sleep(0.5)  # the simulator waits for the beacon
    started = time.monotonic()
    got = s.run("meters", "--interval", "2.5", "--timeout", "2")
    took = time.monotonic() - started
    expect(got.returncode == 1, "exit %d after a drop, %s" % (got.returncode, got.stderr))
    # The drop comes about 1 s after the connection; the command gives up 2 s after the last answer.
    expect(took < 1.0 + 2.0 + 0.6, "took %.1f s with the drop at about 1 s and --timeout 2" % took)
    print("drop mid-command: exit 1 after %.1f s: ok" % took)
    return sim


def port_held(s):
    """With another program on the redirector's port, "no converter found" names the cause."""
    import socket
    holder = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)  # past the last connection's TIME_WAIT
    try:
        holder.bind(("127.0.0.1", 5646))
        holder.listen(1)
        got = s.run("list", "--timeout", "1")
    finally:
        holder.close()
    expect(got.returncode == 1, "exit %d with the port held, %s" % (got.returncode, got.stderr))
    expect("another program holds TCP port 5646" in got.stderr, "message: " + got.stderr)
    print("port held by another program: named: ok")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tavoctl", required=True)
    parser.add_argument("--sim", required=True)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="tavoctl-test-") as home:
        os.makedirs(os.path.join(home, "config"))
        s = Session(args.tavoctl, args.sim, home)
        try:
            sim = s.start_sim()
            found_and_json(s)
            watch_ends_on(s, signal.SIGINT)
            watch_ends_on(s, signal.SIGTERM)
            watch_ends_on(s, signal.SIGHUP)  # the terminal closed
            silence_mid_command(s, sim)
            sim = drop_mid_command(s, sim)
            sim.kill()
            port_held(s)
        except (Failure, subprocess.TimeoutExpired) as e:
            print("FAILED: %s" % e)
            for name in ("sim.out",):
                path = os.path.join(home, name)
                if os.path.exists(path):
                    print("--- " + name + "\n" + open(path).read())
            return 1
        finally:
            s.stop_all()
    return 0


if __name__ == "__main__":
    sys.exit(main())
