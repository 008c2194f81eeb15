#!/usr/bin/env python3
"""Figures of the whole application: Tavo Remote under Xvfb against tavo-sim over TCP/IP on
loopback, streaming meters at 30 blocks per second, on the routing page.

Reports the time from start until the device has been found and its page is being refreshed,
the application's CPU use over a measuring window (share of one core) and its resident memory.
Run by hand:  python3 bench/app/app_figures.py --build build [--seconds 30] [--no-opengl] [--sim-rate N]
With --before-app PATH another build of the application (before a change) is measured in the
same run, alternating with this build's, so both see the same machine load."""

import argparse
import os
import random
import shutil
import subprocess
import tempfile
import time

SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="ValidConnections" val="16"/>
  <VALUE name="TCPIPAddress" val="127.0.0.1"/>
</PROPERTIES>
"""


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks  # utime + stime


def resident_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def measure(app, sim, args):
    """One run of the application against the simulator: (seconds until found, CPU %, MB) or None."""
    home = tempfile.mkdtemp(prefix="tavo-figures-")
    vark = os.path.join(home, "config", "Vark")
    os.makedirs(vark)
    with open(os.path.join(vark, "TavoRemote.xml"), "w") as f:
        settings = SETTINGS
        if args.no_opengl:
            settings = settings.replace("</PROPERTIES>", '  <VALUE name="UseOpenGL" val="0"/>\n</PROPERTIES>')
        f.write(settings)
    log = os.path.join(vark, "TavoRemote.log")
    display = ":%d" % random.randint(200, 900)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_STATE_HOME=os.path.join(home, "state"), DISPLAY=display)
    procs = []
    try:
        procs.append(subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x860x24", "-nolisten", "tcp"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        while not os.path.exists("/tmp/.X11-unix/X" + display[1:]):
            time.sleep(0.05)
        procs.append(subprocess.Popen([sim, "--tcp", "127.0.0.1", "--rate", str(args.sim_rate)], env=env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(0.5)
        start = time.monotonic()
        proc = subprocess.Popen([app], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        procs.append(proc)
        found = None
        while time.monotonic() - start < 30:
            if os.path.exists(log) and "Found nDevice" in open(log, errors="replace").read():
                found = time.monotonic() - start
                break
            time.sleep(0.01)
        if found is None:
            return None
        time.sleep(2)  # let start-up work settle before measuring
        cpu0, t0 = cpu_seconds(proc.pid), time.monotonic()
        time.sleep(args.seconds)
        cpu1, t1 = cpu_seconds(proc.pid), time.monotonic()
        return found, 100.0 * (cpu1 - cpu0) / (t1 - t0), resident_mb(proc.pid)
    finally:
        for p in reversed(procs):
            p.terminate()
        for p in procs:
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--seconds", type=float, default=30.0)
    parser.add_argument("--no-opengl", action="store_true", help="paint in software (UseOpenGL 0)")
    parser.add_argument("--sim-rate", type=int, default=30,
                        help="meter blocks per second from the simulator (1 shows the cost of everything but meters)")
    parser.add_argument("--before-app", help="another build of the application, measured alternately in the same run")
    parser.add_argument("--rounds", type=int, default=2, help="alternations with --before-app")
    args = parser.parse_args()

    app = os.path.join(args.build, "src/app/TavoRemote_artefacts/RelWithDebInfo/Tavo Remote")
    sim = os.path.join(args.build, "simulator/tavo-sim")
    runs = [("this build", app)]
    if args.before_app:
        runs = [("before", args.before_app), ("after", app)] * args.rounds

    failed = False
    for name, path in runs:
        figures = measure(path, sim, args)
        if figures is None:
            print("%s: the device was not found within 30 s" % name)
            failed = True
            continue
        found, cpu, mb = figures
        print("%s: device shown after start: %.2f s; CPU over %.0f s: %.1f %% of one core; resident memory: %.0f MB"
              % (name, found, args.seconds, cpu, mb))
    return 1 if failed else 0


if __name__ == "__main__":
    raise SystemExit(main())
