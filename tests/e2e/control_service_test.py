#!/usr/bin/env python3
"""The control socket of the built Tavo Remote against tavo-sim over TCP/IP on loopback, each run
with private settings and runtime folders.

headless: `tavo-remote --headless` with no display serves the converter; a client reads the
version and the converter, sets a value (confirmed, and written on the wire), a second headless
start is refused with exit 1 and a message, the socket is private (0600 in a 0700 folder),
tavoctl sets a volume through it (one write on the wire) and is told that the register commands
need the links, a quick slot stored through it is written into the settings file and recalled
with its ramp, and the quit signal ends it with exit 0, the goodbye on the wire and the socket
removed.
window: the application under Xvfb serves the same socket; a fader dragged with the mouse reaches
a subscribed client as a change made by the window; a second start brings the running window to
the front and exits 0, a headless start beside it exits 1.
Every process it starts is stopped, whatever happens."""

import argparse
import json
import os
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from end_to_end_test import Failure, Session, read, report_failure, wait_for  # noqa: E402


class Client:
    """A client of the control socket: one JSON-RPC request per line."""

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(10)
        self.sock.connect(path)
        self.buffer = b""
        self.next_id = 1
        self.notifications = []

    def call(self, method, **params):
        request = {"jsonrpc": "2.0", "id": self.next_id, "method": method}
        if params:
            request["params"] = params
        self.next_id += 1
        self.sock.sendall((json.dumps(request) + "\n").encode())
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            while b"\n" in self.buffer:
                line, self.buffer = self.buffer.split(b"\n", 1)
                message = json.loads(line)
                if message.get("id") == request["id"]:
                    return message
                self.notifications.append(message)
            chunk = self.sock.recv(65536)
            if not chunk:
                raise Failure("the service closed the connection during " + method)
            self.buffer += chunk
        raise Failure("no answer to " + method)

    def wait_notification(self, what, predicate, timeout):
        """The first notification (received before or within the timeout) the predicate takes."""
        deadline = time.monotonic() + timeout
        while True:
            while b"\n" in self.buffer:
                line, self.buffer = self.buffer.split(b"\n", 1)
                self.notifications.append(json.loads(line))
            for message in self.notifications:
                if predicate(message):
                    return message
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure("no notification of " + what)
            self.sock.settimeout(left)
            try:
                chunk = self.sock.recv(65536)
            except socket.timeout:
                continue
            if not chunk:
                raise Failure("the service closed the connection while waiting for " + what)
            self.buffer += chunk

    def close(self):
        self.sock.close()


def socket_path(s):
    return os.path.join(s.runtime, "tavo-remote", "control")


def without_display(env):
    env = dict(env)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env


def use_the_converter(s):
    """Version, list, and a set confirmed by the converter and seen on the wire."""
    path = socket_path(s)
    mode = os.stat(path).st_mode
    if not stat.S_ISSOCK(mode) or mode & 0o777 != 0o600 or os.stat(os.path.dirname(path)).st_mode & 0o777 != 0o700:
        raise Failure("the socket is not private: %o in a folder %o" % (mode & 0o777, os.stat(os.path.dirname(path)).st_mode & 0o777))
    client = Client(path)
    try:
        version = client.call("version")["result"]
        if version["protocol"] != 1:
            raise Failure("protocol %r" % version)
        wait_for("the converter in the list", lambda: len(client.call("list")["result"]) == 1, 20)
        before = len(s.wire_lines())
        answer = client.call("set", name="Monitor Out L volume", value="-12 dB")
        if answer.get("result", {}).get("text") != "-12.0 dB":
            raise Failure("set answered %r" % answer)
        writes = [line for line in s.wire_lines()[before:] if line.startswith("write ") and not line.startswith("write 27 ")]
        if len(writes) != 1:
            raise Failure("one write expected on the wire, heard %r" % writes)
        got = client.call("get", names=["Monitor Out L volume"])["result"]["values"][0]["text"]
        if got != "-12.0 dB":
            raise Failure("get reads %r" % got)
    finally:
        client.close()


def tavoctl_beside(s, tavoctl, env):
    """tavoctl's commands through the service: a volume and a register written once each, the
    meters read without a goodbye to the converter, a scene saved and tried in a dry run."""
    def tavoctl_run(*args):
        return subprocess.run([tavoctl, *args], env=env, capture_output=True, text=True, timeout=30)

    def writes_since(before):
        return [line for line in s.wire_lines()[before:] if line.startswith("write ") and not line.startswith("write 27 ")]

    before = len(s.wire_lines())
    run = tavoctl_run("volume", "Monitor Out", "-6")
    if run.returncode != 0 or run.stdout != "Monitor Out L: -6.0 dB (analog)\nMonitor Out R: -6.0 dB (analog)\n":
        raise Failure("tavoctl volume: exit %d, %r %r" % (run.returncode, run.stdout, run.stderr))
    if len(writes_since(before)) != 1:
        raise Failure("tavoctl volume: one write expected on the wire, heard %r" % writes_since(before))

    get = tavoctl_run("get", "REG_CLOCK")
    if get.returncode != 0 or not get.stdout.startswith("REG_CLOCK (3) = Internal"):
        raise Failure("tavoctl get beside the service: exit %d, %r %r" % (get.returncode, get.stdout, get.stderr))
    before = len(s.wire_lines())
    set_ = tavoctl_run("set", "REG_OUT_VOLUME+4", "-20")
    if set_.returncode != 0 or set_.stdout != "REG_OUT_VOLUME+4 (516) = -20.0 dB\n" or len(writes_since(before)) != 1:
        raise Failure("tavoctl set beside the service: exit %d, %r %r, writes %r" % (set_.returncode, set_.stdout, set_.stderr, writes_since(before)))

    before = len(s.wire_lines())
    meters = tavoctl_run("meters", "Line In")
    if meters.returncode != 0 or len(meters.stdout.splitlines()) != 3:
        raise Failure("tavoctl meters beside the service: exit %d, %r %r" % (meters.returncode, meters.stdout, meters.stderr))
    if "command 2" in s.wire_lines()[before:]:
        raise Failure("tavoctl meters told the converter goodbye while the service holds it")

    with tempfile.TemporaryDirectory() as folder:
        scene = os.path.join(folder, "a.trs")
        saved = tavoctl_run("scene", "save", scene)
        if saved.returncode != 0 or not os.path.exists(scene):
            raise Failure("tavoctl scene save beside the service: exit %d, %r" % (saved.returncode, saved.stderr))
        tavoctl_run("volume", "Monitor Out", "-30")
        before = len(s.wire_lines())
        dry = tavoctl_run("scene", "load", scene, "--dry-run")
        if dry.returncode != 0 or "outputs: Monitor Out level -30.0 dB -> -6.0 dB" not in dry.stdout or writes_since(before):
            raise Failure("tavoctl scene load --dry-run beside the service: exit %d, %r %r, writes %r" % (dry.returncode, dry.stdout, dry.stderr, writes_since(before)))

    quick_slots(s, tavoctl_run, writes_since)


def quick_slots(s, tavoctl_run, writes_since):
    """A quick slot stored through the headless program lands in the settings file at once (the
    rest of the file kept, the user's alone); recalled, Monitor Out L rises from -40 dB in steps on
    the program's tick, never jumping or going down."""
    tavoctl_run("set", "REG_OUT_VOLUME+4", "-6")  # Monitor Out L
    stored = tavoctl_run("scene", "slot", "2", "store")
    if stored.returncode != 0 or stored.stdout != "converter 0: stored in slot 2\n":
        raise Failure("tavoctl scene slot 2 store beside the headless program: exit %d, %r %r" % (stored.returncode, stored.stdout, stored.stderr))
    settings = read(s.settings)
    if "SceneSlot_" not in settings or 'name="TCPIPAddress" val="127.0.0.1"' not in settings:
        raise Failure("the settings file after the slot was stored: %r" % settings[:400])
    if os.stat(s.settings).st_mode & 0o077:
        raise Failure("the settings file is readable by others: %o" % (os.stat(s.settings).st_mode & 0o777))

    tavoctl_run("set", "REG_OUT_VOLUME+4", "-40")
    before = len(s.wire_lines())
    recalled = tavoctl_run("scene", "slot", "2")
    if recalled.returncode != 0 or "ramp: Monitor Out L volume -40.0 dB -> -6.0 dB" not in recalled.stdout:
        raise Failure("tavoctl scene slot 2 beside the headless program: exit %d, %r %r" % (recalled.returncode, recalled.stdout, recalled.stderr))
    codes = [int(line.split(" = ")[1].split()[0]) for line in writes_since(before) if line.startswith("write 516 = ")]
    tenths = [(24 - code) * 5 for code in codes]
    steps = [b - a for a, b in zip(tenths, tenths[1:])]
    if len(tenths) < 10 or tenths[0] != -400 or tenths[-1] != -60 or min(steps) < 0 or max(steps) > 340 // 15 + 5:
        raise Failure("Monitor Out L on the wire while the slot was recalled: %r" % tenths)


def quit_with(s, app, how):
    before = len(s.wire_lines())
    app.send_signal(how)
    try:
        code = app.wait(timeout=15)
    except subprocess.TimeoutExpired:
        raise Failure("the program did not end on %s" % signal.Signals(how).name)
    if code != 0:
        raise Failure("exit code %d on %s" % (code, signal.Signals(how).name))
    after = s.wire_lines()[before:]
    if "command 2" not in after or "write 27 = 0" not in after:
        raise Failure("no goodbye on the wire after %s: %r" % (signal.Signals(how).name, after[-10:]))
    if os.path.exists(socket_path(s)):
        raise Failure("the socket was left behind")


def headless(s, args):
    s.write_settings(16)
    s.start("tavo-sim", [s.sim, "--tcp", "127.0.0.1", "--record", s.wire])
    env = without_display(s.env())
    app = s.start("headless", [s.app, "--headless"], env=env)
    wait_for("the converter to be found", lambda: "Found nDevice [0]" in read(s.log), 30)
    wait_for("the control socket", lambda: os.path.exists(socket_path(s)), 10)
    use_the_converter(s)
    if args.tavoctl:
        tavoctl_beside(s, args.tavoctl, env)

    second = subprocess.run([s.app, "--headless"], env=env, capture_output=True, text=True, timeout=30)
    if second.returncode != 1 or "another Tavo Remote of this user owns the converters" not in second.stderr:
        raise Failure("a second headless start: exit %d, %r" % (second.returncode, second.stderr))
    if app.poll() is not None:
        raise Failure("the first one ended")

    quit_with(s, app, getattr(signal, args.signal))


def window(s, args):
    s.start("xvfb", ["Xvfb", s.display, "-screen", "0", "1280x860x24", "-nolisten", "tcp"])
    wait_for("the X server", lambda: os.path.exists("/tmp/.X11-unix/X" + s.display[1:]), 10)
    s.write_settings(16)
    s.start("tavo-sim", [s.sim, "--tcp", "127.0.0.1", "--record", s.wire])
    app = s.start("app", [s.app])
    wait_for("the converter to be found", lambda: "Found nDevice [0]" in read(s.log), 30)
    wait_for("the control socket", lambda: os.path.exists(socket_path(s)), 10)
    use_the_converter(s)

    # Line In's left fader dragged to its bottom: the mix of Line In L into Line Out goes off.
    watcher = Client(socket_path(s))
    try:
        watcher.call("subscribe")
        wait_for("the main window", lambda: s.xdotool("search", "--name", "^Tavo Remote$").strip() != "", 10)
        dragged = lambda m: m.get("method") == "changed" and m["params"]["name"] == "Line In L -> Line Out"
        for attempt in range(3):  # the page may not take the mouse yet on a loaded machine
            s.drag_in_window(args.fader_x, args.fader_y, 300)
            try:
                change = watcher.wait_notification("the dragged fader", dragged, 5)
                break
            except Failure:
                if attempt == 2:
                    raise
        if change["params"]["origin"] != "window" or "client" in change["params"]:
            raise Failure("the drag arrived as %r" % change)
    finally:
        watcher.close()

    second = subprocess.run([s.app], env=s.env(), capture_output=True, text=True, timeout=30)
    if second.returncode != 0 or "its window was brought to the front" not in second.stderr:
        raise Failure("a second start: exit %d, %r" % (second.returncode, second.stderr))
    beside = subprocess.run([s.app, "--headless"], env=without_display(s.env()), capture_output=True, text=True, timeout=30)
    if beside.returncode != 1 or "another Tavo Remote" not in beside.stderr:
        raise Failure("a headless start beside the window: exit %d, %r" % (beside.returncode, beside.stderr))
    if app.poll() is not None:
        raise Failure("the application ended")

    quit_with(s, app, signal.SIGTERM)


def run(args):
    home = tempfile.mkdtemp(prefix="tavo-control-")
    s = Session(args.app, args.sim, home)
    os.makedirs(s.vark)
    try:
        (window if args.mode == "window" else headless)(s, args)
        return 0
    except Failure as e:
        report_failure(s, home, e)
        return 1
    finally:
        s.stop_all()
        if not args.keep:
            shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["headless", "window"])
    parser.add_argument("--app", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--tavoctl", help="tavoctl, run beside the headless program")
    parser.add_argument("--signal", default="SIGTERM", choices=["SIGINT", "SIGTERM", "SIGHUP"])
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--fader-x", type=int, default=255, help="Line In's left fader in the window")
    parser.add_argument("--fader-y", type=int, default=164)
    return run(parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())
