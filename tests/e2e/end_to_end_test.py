#!/usr/bin/env python3
"""End-to-end test: the built Tavo Remote under Xvfb against tavo-sim over TCP/IP on loopback.

Checks through the simulator's record of the wire, the program log and the settings file:
discovery, the log's welcome and discovery lines, staying connected while meters stream (the
window repaints), a source fader dragged with the mouse muting its crosspoint and the output
meter following, Ctrl+Z putting the crosspoint back, a sample-rate change made with the mouse reaching the device, a silent device
being dropped and found again, and a normal exit on SIGTERM that says goodbye to the device and
saves (SIGHUP with --two-devices).
With --two-devices: a second converter, a Dante unit, found and served beside the first.
Every process it starts is stopped, whatever happens."""

import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="ValidConnections" val="%d"/>
  <VALUE name="TCPIPAddress" val="127.0.0.1"/>
</PROPERTIES>
"""

DISCOVERY = ["read 1..31", "write 27 = 0", "read 32..127", "read 256..511 (long)",
             "read 512..575 (long)", "read 1024..2047 (long)", "write 27 = 6"]


class Failure(Exception):
    pass


def wait_for(what, predicate, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(0.1)
    raise Failure("timed out waiting for " + what)


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


class Session:
    def __init__(self, app, sim, home):
        self.app, self.sim, self.home = app, sim, home
        self.config = os.path.join(home, "config")
        self.vark = os.path.join(self.config, "Vark")
        self.log = os.path.join(self.vark, "TavoRemote.log")
        self.settings = os.path.join(self.vark, "TavoRemote.xml")
        self.wire = os.path.join(home, "wire.txt")
        # The control socket's folder, private to this run as the user's own is to a session.
        self.runtime = os.path.join(home, "runtime")
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        self.display = ":%d" % random.randint(200, 900)
        self.procs = {}

    def env(self):
        env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=self.config, XDG_RUNTIME_DIR=self.runtime,
                   XDG_STATE_HOME=os.path.join(self.home, "state"),
                   DISPLAY=self.display)
        return env

    def start(self, name, args, env=None):
        out = open(os.path.join(self.home, name + ".out"), "w")
        self.procs[name] = subprocess.Popen(args, stdout=out, stderr=subprocess.STDOUT, env=env or self.env())
        return self.procs[name]

    def stop_all(self):
        for p in self.procs.values():
            if p.poll() is None:
                try:
                    p.send_signal(signal.SIGCONT)
                except ProcessLookupError:
                    pass
                p.kill()
        for p in self.procs.values():
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env(), capture_output=True, text=True, timeout=10).stdout

    def screenshot(self, name):
        path = os.path.join(self.home, name)
        subprocess.run(["import", "-window", "root", path], env=self.env(), check=True, timeout=20)
        with open(path, "rb") as f:
            return f.read()

    def window_origin(self):
        window = self.xdotool("search", "--name", "^Tavo Remote$").split()
        if not window:
            raise Failure("main window not found")
        geometry = self.xdotool("getwindowgeometry", "--shell", window[0])
        pos = dict(line.split("=") for line in geometry.split() if "=" in line)
        return int(pos["X"]), int(pos["Y"])

    def lit_pixels(self, dx, dy, w, h):
        """Pixels of a lit meter segment (green or yellow) in an area of the window."""
        x, y = self.window_origin()
        path = os.path.join(self.home, "meter.png")
        subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x + dx, y + dy), path],
                       env=self.env(), check=True, timeout=20)
        text = subprocess.run(["convert", path, "txt:-"], capture_output=True, text=True, timeout=20).stdout
        return sum(1 for line in text.splitlines() if "#00FF00" in line or "#FFFF00" in line)

    def drag_in_window(self, dx, dy, by):
        x, y = self.window_origin()
        self.xdotool("mousemove", str(x + dx), str(y + dy))
        self.xdotool("mousedown", "1")
        for step in range(1, 6):
            self.xdotool("mousemove", str(x + dx), str(y + dy + by * step // 5))
            time.sleep(0.05)
        self.xdotool("mouseup", "1")

    def wire_lines(self, wire=None):
        return [line.split("\t", 1)[1].strip() for line in read(wire or self.wire).splitlines() if "\t" in line]

    def write_settings(self, links):
        with open(self.settings, "w") as f:
            f.write(SETTINGS % links)

    def click_in_window(self, dx, dy):
        x, y = self.window_origin()
        self.xdotool("mousemove", str(x + dx), str(y + dy), "click", "1")

    def exit_app(self, app, wires, how=signal.SIGINT):
        """A quit signal (SIGINT from a terminal, SIGTERM from `kill` or a service manager,
        SIGHUP at logout): exit code 0, and every device told goodbye (command 2, then reporting
        off)."""
        before = {w: len(self.wire_lines(w)) for w in wires}
        app.send_signal(how)
        code = app.wait(timeout=20)
        if code != 0:
            raise Failure("exit code %d" % code)
        for w in wires:
            wait_for("the goodbye in " + os.path.basename(w),
                     lambda: "command 2" in self.wire_lines(w)[before[w]:] and "write 27 = 0" in self.wire_lines(w)[before[w]:], 5)

    def expect_saved(self, keys):
        saved = read(self.settings)
        for key in keys:
            if key not in saved:
                raise Failure("settings file lacks " + key)


def single_device(s, args):
    """The whole path with one converter behind the TCP/IP link."""
    s.write_settings(16)
    sim = s.start("tavo-sim", [s.sim, "--tcp", "127.0.0.1", "--record", s.wire])
    app = s.start("app", [s.app])

    # 1, 2: discovery on the wire and in the log
    wait_for("the device to be found", lambda: "Found nDevice [0] DeviceID [31]" in read(s.log), 30)
    wait_for("the discovery sequence", lambda: s.wire_lines()[:len(DISCOVERY)] == DISCOVERY, 10)
    log = read(s.log)
    if "Tavo Remote %s Build date: " % args.version not in log:
        raise Failure("welcome text missing from the log")
    print("discovery: ok")

    # Xvfb's OpenGL is Mesa's software rasteriser: the window paints without it for this run,
    # and the setting (on by default) is kept for a start on real hardware.
    wait_for("OpenGL to be left for software painting",
             lambda: "draws in software: the window is painted without OpenGL for this run." in read(s.log), 15)
    print("software OpenGL detached: ok")

    # 3: connected while meters stream, the window repainting
    time.sleep(3)
    first = s.screenshot("first.png")
    time.sleep(1)
    second = s.screenshot("second.png")
    if first == second:
        raise Failure("the window did not repaint while meters streamed")
    if "Removing device" in read(s.log):
        raise Failure("the device was dropped while streaming")
    print("streaming: ok")

    # 4: Line In's left fader dragged to its bottom with the mouse: the crosspoint of source 0
    # on output 0 (register 1024 + 32 x 0 + 0) goes off, and the simulator's meter of output 0,
    # which Line Out's left strip shows, falls to silence.
    meter = (args.out_meter_x, args.out_meter_y, 10, 128)
    wait_for("the Line Out meter to show signal", lambda: s.lit_pixels(*meter) > 0, 10)
    before = len(s.wire_lines())
    s.drag_in_window(args.fader_x, args.fader_y, 300)
    wait_for("the crosspoint write", lambda: any(l.startswith("write 1024 = 216") for l in s.wire_lines()[before:]), 10)
    wait_for("the Line Out meter to fall silent", lambda: s.lit_pixels(*meter) == 0, 10)
    print("mixer: ok")

    # 4b: Ctrl+Z, typed as a user types it, takes the drag back in one step: the crosspoint's
    # byte from before the drag (0 dB, code 24) goes to the wire, and the meter lights again.
    before = len(s.wire_lines())
    s.xdotool("key", "ctrl+z")
    wait_for("the crosspoint written back", lambda: any(l.startswith("write 1024 = 24 ") for l in s.wire_lines()[before:]), 10)
    if any(l.startswith("write 1024 = 216") for l in s.wire_lines()[before:]):
        raise Failure("the undo wrote the dragged value again")
    wait_for("the Line Out meter to show signal again", lambda: s.lit_pixels(*meter) > 0, 10)
    print("undo: ok")

    # 5: choose another sample rate in the toolbar's selector with the mouse and keyboard
    before = len(s.wire_lines())
    s.click_in_window(args.rate_x, args.rate_y)
    time.sleep(1)
    s.xdotool("key", "Down")
    time.sleep(0.3)
    s.xdotool("key", "Return")
    wait_for("a write of register 3", lambda: any(l.startswith("write 3 = ") for l in s.wire_lines()[before:]), 10)
    print("rate change: ok")

    # 6: the device goes silent, is dropped, and is found again
    found_before = read(s.log).count("Found nDevice")
    sim.send_signal(signal.SIGSTOP)
    wait_for("the silence line", lambda: ">>> Service: No message from device for 3 seconds! <<<" in read(s.log), 15)
    wait_for("the drop line", lambda: ">>> Service Failed: Removing device [0] from list <<<" in read(s.log), 5)
    sim.send_signal(signal.SIGCONT)
    wait_for("the device to be found again", lambda: read(s.log).count("Found nDevice") > found_before, 30)
    print("silence and rediscovery: ok")

    # 7: a normal exit, asked for as `kill` asks
    time.sleep(1)
    s.exit_app(app, [s.wire], signal.SIGTERM)
    s.expect_saved(['name="ValidConnections" val="16"', 'name="TCPIPAddress" val="127.0.0.1"',
                    'name="Connection0_DeviceID" val="49"', 'name="WindowPosition"', 'name="UseOpenGL" val="1"'])
    print("exit: ok")


def two_devices(s, args):
    """A converter behind the TCP/IP link and a Dante unit found through the simulator's
    DNS-SD library, as `./run --two-devices` starts them: both found, both pages live in tabs,
    both told goodbye."""
    s.write_settings(24)
    dante_wire = os.path.join(s.home, "wire-dante.txt")
    s.start("tavo-sim", [s.sim, "--tcp", "127.0.0.1", "--record", s.wire])
    s.start("tavo-sim-dante", [s.sim, "--dante", "127.0.0.2", "--xbay", "21", "--record", dante_wire])
    app = s.start("app", [s.app], env=dict(s.env(), LD_LIBRARY_PATH=args.dnssd_dir,
                                           TAVO_SIM_DNSSD_SERVICES="Tavo-Dante=127.0.0.2"))

    wait_for("both devices to be found", lambda: "Found nDevice [0]" in read(s.log) and "Found nDevice [1]" in read(s.log), 30)
    for wire in (s.wire, dante_wire):
        wait_for("the discovery sequence in " + os.path.basename(wire),
                 lambda: s.wire_lines(wire)[:len(DISCOVERY)] == DISCOVERY, 10)
    print("discovery of both: ok")

    # The first tab is the Dante unit (its link is opened first); choosing the second tab
    # re-applies the page for the converter on TCP/IP, which sets its reporting mode again.
    # A slow start (a sanitizer build) may still be placing the window when the first click
    # comes, so the click is repeated a few times; a click on the tab already chosen does nothing.
    time.sleep(1)
    before = len(s.wire_lines())
    for attempt in range(3):
        s.click_in_window(args.second_tab_x, args.second_tab_y)
        try:
            wait_for("the second tab's device to be set to the routing page",
                     lambda: "write 27 = 6" in s.wire_lines()[before:], 5)
            break
        except Failure:
            if attempt == 2:
                raise
    print("tabs: ok")

    s.exit_app(app, [s.wire, dante_wire], signal.SIGHUP)  # as at the end of a session
    s.expect_saved(['name="ValidConnections" val="24"', 'name="Connection0_DeviceID" val="49"',
                    'name="Connection1_DeviceID" val="49"'])
    print("exit: ok")


def run(args):
    home = tempfile.mkdtemp(prefix="tavo-e2e-")
    s = Session(args.app, args.sim, home)
    os.makedirs(s.vark)
    try:
        s.start("xvfb", ["Xvfb", s.display, "-screen", "0", "1280x860x24", "-nolisten", "tcp"])
        wait_for("the X server", lambda: os.path.exists("/tmp/.X11-unix/X" + s.display[1:]), 10)
        (two_devices if args.two_devices else single_device)(s, args)
        return 0
    except Failure as failure:
        print("FAILED:", failure)
        for name in ("TavoRemote.log",):
            print("---", name, "---\n" + read(os.path.join(s.vark, name))[-3000:])
        for wire in sorted(f for f in os.listdir(home) if f.startswith("wire")):
            print("---", wire, "(last lines) ---\n" + "\n".join(read(os.path.join(home, wire)).splitlines()[-30:]))
        for name in s.procs:
            print("---", name, "output ---\n" + read(os.path.join(home, name + ".out"))[-2000:])
        return 1
    finally:
        s.stop_all()
        if not args.keep:
            shutil.rmtree(home, ignore_errors=True)



def report_failure(s, home, failure):
    """What a failed run prints: the failure, the end of the program's log and of each process's output."""
    print("FAILED:", failure)
    print("--- log ---\n" + read(s.log)[-3000:])
    for name in s.procs:
        print("--- %s output ---\n%s" % (name, read(os.path.join(home, name + ".out"))[-2000:]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--version", required=True, help="the version the welcome line must show")
    parser.add_argument("--keep", action="store_true", help="keep the session folder")
    # The rate selector's place inside the window: the toolbar is the first row of the content.
    parser.add_argument("--rate-x", type=int, default=128)
    parser.add_argument("--rate-y", type=int, default=41)
    # Line In's left fader cap (at 0 dB) and Line Out's left meter segments on the routing page,
    # with the adapter column shown.
    parser.add_argument("--fader-x", type=int, default=255)
    parser.add_argument("--fader-y", type=int, default=164)
    parser.add_argument("--out-meter-x", type=int, default=227)
    parser.add_argument("--out-meter-y", type=int, default=389)
    parser.add_argument("--two-devices", action="store_true",
                        help="a TCP/IP converter and a Dante unit instead of the single-device run")
    parser.add_argument("--dnssd-dir", help="folder of the simulator's libdns_sd.so.1 (with --two-devices)")
    # The second tab's place: the tab bar lies below the toolbar.
    parser.add_argument("--second-tab-x", type=int, default=139)
    parser.add_argument("--second-tab-y", type=int, default=69)
    return run(parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())
