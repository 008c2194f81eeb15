#!/usr/bin/env python3
"""The built Tavo Remote started as a user starts it, each time with a settings folder of its own.

start: the options a command-line program answers (--help, --version) answered before any
display is needed; a start without a display said in one line, logged, exit 1; a stored window
size no screen has (the sizes that crashed or hung every start) shown within the screen and
saved back sane.
quit (against tavo-sim on loopback): the X server killed under the running program, and
SIGINT, SIGTERM and SIGHUP with a settings folder that cannot be written: each a normal quit
with the goodbye (command 2, then reporting off) reaching the simulator, and the signals the
"Settings Not Saved" box first.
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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from end_to_end_test import Failure, Session, read, wait_for  # noqa: E402
from control_service_test import Client  # noqa: E402

SCREEN = (1280, 860)
NO_LINKS = """<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="ValidConnections" val="1"/>
  <VALUE name="WindowPosition" val="%s"/>
</PROPERTIES>
"""


def without_display(env):
    env = dict(env)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env


def unused_display():
    while True:
        number = random.randint(200, 900)
        if not os.path.exists("/tmp/.X11-unix/X%d" % number):
            return ":%d" % number


def start_x_server(s):
    """A private X server, a new one when the last was killed."""
    if "xvfb" in s.procs and s.procs["xvfb"].poll() is None:
        return
    s.display = unused_display()
    s.start("xvfb", ["Xvfb", s.display, "-screen", "0", "%dx%dx24" % SCREEN, "-nolisten", "tcp"])
    wait_for("the X server", lambda: os.path.exists("/tmp/.X11-unix/X" + s.display[1:]), 10)


def expect(condition, what):
    if not condition:
        raise Failure(what)


def command_line(s, args):
    """--help, -V and an unknown option answer without a display and before the program starts
    (no log is written); the window's start does not happen."""
    env = without_display(s.env())
    cases = [(["--help"], 0, "Usage: tavo-remote [--headless [--osc [ADDRESS:]PORT]\n"
                             "                               [--web [ADDRESS:]PORT [--web-token-file FILE]]\n"
                             "                   | --help | --version]\n", ""),
             (["-h"], 0, "Usage: tavo-remote", ""),
             (["--version"], 0, "tavo-remote %s\n" % args.version, ""),
             (["-V"], 0, "tavo-remote %s\n" % args.version, ""),
             (["--no-such-option"], 2, "", "tavo-remote: unknown option --no-such-option (see tavo-remote --help)\n"),
             (["--osc", "9000"], 2, "", "tavo-remote: --osc goes with --headless; the window starts OSC from its Remote Control dialog\n"),
             (["--headless", "--osc"], 2, "", "tavo-remote: --osc needs [ADDRESS:]PORT (see tavo-remote --help)\n"),
             (["--web", "8080"], 2, "", "tavo-remote: --web goes with --headless; the window starts the web page from its Remote Control dialog\n"),
             (["--headless", "--web"], 2, "", "tavo-remote: --web needs a value (see tavo-remote --help)\n")]
    for argv, code, out, err in cases:
        r = subprocess.run([s.app, *argv], env=env, capture_output=True, text=True, timeout=20)
        expect(r.returncode == code, "%s: exit %d, not %d (%s)" % (argv, r.returncode, code, r.stderr))
        expect(r.stdout.startswith(out) if out else r.stdout == "", "%s: output %r" % (argv, r.stdout))
        expect(r.stderr == err, "%s: error output %r" % (argv, r.stderr))
    expect(not os.path.exists(s.log), "answering an option started the program (a log was written)")
    print("command line: ok")


def no_display(s, args):
    """No DISPLAY, or one nobody answers: one line on stderr naming the cause and tavoctl, the
    same line in the log, exit 1, and no crash."""
    for display, cause in ((None, "DISPLAY is not set"), (unused_display(), "cannot open the display ")):
        env = without_display(s.env())
        if display:
            env["DISPLAY"] = display
        r = subprocess.run([s.app], env=env, capture_output=True, text=True, timeout=30)
        expect(r.returncode == 1, "%s: exit %d (%s)" % (cause, r.returncode, r.stderr))
        lines = r.stderr.splitlines()
        expect(len(lines) == 1 and cause in lines[0] and "needs a display" in lines[0] and "tavoctl" in lines[0],
               "%s: stderr %r" % (cause, r.stderr))
        expect(lines[0] in read(s.log), "%s: the line is not in the log" % cause)
    print("no display: ok")


def stored_window_sizes(s, args):
    """Stored sizes no screen has: the window shows within the screen, keeps its stored place,
    quits on SIGTERM, and what it saves is sane."""
    start_x_server(s)
    width, height = SCREEN
    for stored in ("0 0 32767 32767", "0 0 100000 100000", "0 0 2147483647 2147483647", "0 0 20000 20000",
                   "40 30 20000 500", "-5000 -5000 0 0"):
        with open(s.settings, "w") as f:
            f.write(NO_LINKS % stored)
        app = s.start("app", [s.app])
        try:
            wait_for_start_to_finish(s)
            geometry = settled_window_geometry(s, "the window of " + stored)
            shown = [int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT")]
            x, y, w, h = (int(v) for v in stored.split())
            expect(320 <= shown[2] <= width and 240 <= shown[3] <= height,
                   "%s: shown %dx%d on a %dx%d screen" % (stored, shown[2], shown[3], width, height))
            if (x, y) != (-5000, -5000):
                expect(shown[:2] == [x, y], "%s: shown at %d,%d, not where it was" % (stored, shown[0], shown[1]))
            app.send_signal(signal.SIGTERM)
            code = app.wait(timeout=15)
        except subprocess.TimeoutExpired:
            raise Failure("%s: still running 15 s after SIGTERM" % stored)
        finally:
            if app.poll() is None:
                app.kill()
                app.wait(timeout=10)
        expect(code == 0, "%s: exit %d" % (stored, code))
        saved = read(s.settings).split('name="WindowPosition" val="')[1].split('"')[0]
        sx, sy, sw, sh = (int(v) for v in saved.split())
        expect((sx, sy) == (x, y) and 320 <= sw <= width and 240 <= sh <= height,
               "%s: saved back as %s" % (stored, saved))
    print("stored window sizes: ok")


def settled_window_geometry(s, what):
    """The main window's place and size once two readings agree: while the program starts, the
    window may be put up again (OpenGL is turned off after its first frame under Xvfb)."""
    last = None
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        ids = s.xdotool("search", "--onlyvisible", "--name", "^Tavo Remote$").split()
        geometry = None
        if ids:
            geometry = dict(line.split("=", 1) for line in s.xdotool("getwindowgeometry", "--shell", ids[0]).split()
                            if "=" in line)
            if not all(k in geometry for k in ("X", "Y", "WIDTH", "HEIGHT")):
                geometry = None
        if geometry is not None and geometry == last:
            return geometry
        last = geometry
        time.sleep(0.3)
    raise Failure("timed out waiting for " + what + " to settle")


def wait_for_start_to_finish(s):
    """The control service answers once the start is over and the event loop runs: until then a
    signal or a lost display meets a program still putting its window up (slow under a sanitizer)."""
    wait_for("the start to finish", lambda: answers_version(os.path.join(s.runtime, "tavo-remote", "control")), 60)


def answers_version(path):
    try:
        client = Client(path)
        try:
            return "result" in client.call("version")
        finally:
            client.close()
    except (OSError, Failure):
        return False


def display_lost(s, args):
    """The X server ends under the running program: it quits with the goodbye reaching the
    converter, says why, and exits 1 instead of ending inside the X library."""
    start_x_server(s)
    s.write_settings(16)
    s.start("tavo-sim", [s.sim, "--tcp", "127.0.0.1", "--record", s.wire])
    app = s.start("app", [s.app])
    wait_for("the device to be found", lambda: "Found nDevice [0]" in read(s.log), 30)
    # The display goes away under a running window, not while the window is being put up: the
    # control service answers only once the start is over and the event loop runs.
    wait_for("the window to show",
             lambda: s.xdotool("search", "--onlyvisible", "--name", "^Tavo Remote$").split(), 30)
    wait_for_start_to_finish(s)
    # Under Xvfb OpenGL draws in software and is turned off after its first frame. Until then
    # its render thread may be the one to find the connection broken, holding the X library's
    # lock, which that library then never gives back: the program ends 10 s later without the
    # goodbye. This case takes the display away from the window as it is painted from then on.
    wait_for("OpenGL to be turned off", lambda: "without OpenGL" in read(s.log), 60)
    time.sleep(1)
    before = len(s.wire_lines())
    s.procs["xvfb"].kill()
    try:
        code = app.wait(timeout=20)
    except subprocess.TimeoutExpired:
        raise Failure("still running 20 s after its display went away")
    expect(code == 1, "exit %d after the display went away" % code)
    wait_for("the goodbye", lambda: "command 2" in s.wire_lines()[before:] and "write 27 = 0" in s.wire_lines()[before:], 5)
    expect("lost its display" in read(s.log), "the log does not say the display went away")
    expect("lost its display" in read(os.path.join(s.home, "app.out")), "stderr does not say the display went away")
    s.procs["tavo-sim"].terminate()
    s.procs["tavo-sim"].wait(timeout=10)
    print("display lost: ok")


def read_only_settings_folder(s, args):
    """SIGINT (Ctrl-C), SIGTERM and SIGHUP with a settings folder that cannot be written (as a
    full disk): the same "Settings Not Saved" box, then the goodbye, exit 0."""
    start_x_server(s)
    s.write_settings(16)
    # The folder is made read-only inside a mount namespace of the program's own.
    probe = subprocess.run(["unshare", "--mount", "--propagation", "private", "true"], capture_output=True)
    if probe.returncode != 0:
        print("read-only settings folder: SKIPPED (no mount namespace can be made here)")
        return
    wrapped = ["unshare", "--mount", "--propagation", "private", "--", "sh", "-c",
               'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" "$1" && exec "$2"', "sh", s.vark, s.app]
    for how in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        name = signal.Signals(how).name
        if os.path.exists(s.wire):
            os.remove(s.wire)
        s.start("tavo-sim", [s.sim, "--tcp", "127.0.0.1", "--record", s.wire])
        app = s.start("app", wrapped)
        try:
            # The log cannot be written either: the wire says when the page is up.
            wait_for(name + ": the device page", lambda: "write 27 = 6" in s.wire_lines(), 30)
            wait_for_start_to_finish(s)
            time.sleep(1)
            before = len(s.wire_lines())
            app.send_signal(how)
            wait_for(name + ": the Settings Not Saved box",
                     lambda: s.xdotool("search", "--onlyvisible", "--name", "^Settings Not Saved$").split(), 30)
            expect(app.poll() is None, name + ": quit without waiting for the box")
            s.xdotool("key", "Return")
            code = app.wait(timeout=20)
            expect(code == 0, "%s: exit %d" % (name, code))
            wait_for(name + ": the goodbye",
                     lambda: "command 2" in s.wire_lines()[before:] and "write 27 = 0" in s.wire_lines()[before:], 5)
        finally:
            s.procs["tavo-sim"].terminate()
            s.procs["tavo-sim"].wait(timeout=10)
            if app.poll() is None:
                app.kill()
                app.wait(timeout=10)
    print("read-only settings folder, every quit signal: ok")


PARTS = {"start": [command_line, no_display, stored_window_sizes],
         "quit": [display_lost, read_only_settings_folder]}


def run(args):
    home = tempfile.mkdtemp(prefix="tavo-start-")
    s = Session(args.app, args.sim, home)
    os.makedirs(s.vark)
    try:
        for part in PARTS[args.part]:
            part(s, args)
        return 0
    except Failure as failure:
        print("FAILED:", failure)
        print("--- TavoRemote.log ---\n" + read(s.log)[-3000:])
        for name in s.procs:
            print("---", name, "output ---\n" + read(os.path.join(home, name + ".out"))[-2000:])
        return 1
    finally:
        s.stop_all()
        if not args.keep:
            shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("part", choices=sorted(PARTS))
    parser.add_argument("--app", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the session folder")
    return run(parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())
