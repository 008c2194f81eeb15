#!/usr/bin/env python3
"""What the whole application costs while it sits open: wakeups per second, CPU, memory and the
longest time its message thread is held, with 1, 4 and 8 converters and while nothing answers.

Tavo Remote runs under Xvfb, painting in software, against tavo-sim on loopback. The converters
are Dante units found through the simulator's DNS-SD library (as `./run --two-devices` finds its
second one), each a tavo-sim of its own streaming meters at --sim-rate blocks per second; the
first tab's routing page is shown (with --headless, the programs run without a window). The scenarios where nothing answers are:
  scan-default  the default links (USB, PCIe/Thunderbolt, Dante) and no converter anywhere
  tcp-nowhere   the TCP/IP link to 127.0.0.1, where nothing listens for its beacons
  silent        the TCP/IP link to a converter that connects and never says anything

Figures, each over a window of --seconds after the start has settled:
  wakeups/s     voluntary + involuntary context switches of all the program's threads
                (/proc/PID/task/*/status), which do not depend on how loaded the machine is
  CPU           user + system time as a share of one core (/proc/PID/stat)
  RSS, PSS      resident and proportional set size at the end (/proc/PID/smaps_rollup)
  longest block the longest span the message thread spent outside its idle wait for events
                (sampled from /proc/PID/task/PID/syscall about every millisecond, in a window
                of --block-seconds after the first; the sampler's own CPU stays out of the
                figures above). A key typed then waits at most this long.

Run it in a network namespace of its own, so that nothing reaches the machine's network:
  unshare -n bash -c 'ip link set lo up; python3 bench/app/load_figures.py --build build'
With --before-app PATH another build of the application is measured in the same run, its rounds
alternating with this build's (--rounds), so both see the same machine load."""

import argparse
import glob
import os
import random
import shutil
import subprocess
import tempfile
import time

APP_PATH = "src/app/TavoRemote_artefacts/RelWithDebInfo/Tavo Remote"
POLL_SYSCALL = 7        # x86_64 poll(2): JUCE's event loop sleeps in it with a 2000 ms timeout
IDLE_POLL_TIMEOUT = 2000
SCENARIOS = ("scan-default", "tcp-nowhere", "silent")


def settings_xml(links, tcp_address):
    values = ['  <VALUE name="UseOpenGL" val="0"/>']
    if links is not None:
        values.append('  <VALUE name="ValidConnections" val="%d"/>' % links)
    if tcp_address:
        values.append('  <VALUE name="TCPIPAddress" val="%s"/>' % tcp_address)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n' + "\n".join(values)
            + "\n</PROPERTIES>\n")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")  # utime + stime


def switches(pid):
    """Context switches of each thread: {tid: voluntary + involuntary}."""
    counts = {}
    for status in glob.glob("/proc/%d/task/*/status" % pid):
        try:
            with open(status) as f:
                counts[status] = sum(int(line.split()[1]) for line in f if "ctxt_switches" in line)
        except OSError:
            pass  # a thread that ended meanwhile
    return counts


def thread_names(pid):
    """{status path: the thread's name}, to tell whose wakeups they are."""
    names = {}
    for status in glob.glob("/proc/%d/task/*/status" % pid):
        try:
            with open(os.path.join(os.path.dirname(status), "comm")) as f:
                names[status] = f.read().strip()
        except OSError:
            pass
    return names


def memory_mb(pid):
    figures = {}
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("Rss", "Pss"):
                figures[key] = int(rest.split()[0]) / 1024.0
    return figures.get("Rss", 0.0), figures.get("Pss", 0.0)


def message_thread_idle(pid):
    """True while the message thread (the main thread) waits in the event loop's poll."""
    try:
        with open("/proc/%d/task/%d/syscall" % (pid, pid)) as f:
            fields = f.read().split()
    except OSError:
        return True
    return len(fields) > 3 and fields[0] == str(POLL_SYSCALL) and int(fields[3], 16) == IDLE_POLL_TIMEOUT


def longest_block_ms(pid, seconds):
    longest, busy_since = 0.0, None
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        now = time.monotonic()
        if message_thread_idle(pid):
            if busy_since is not None:
                longest = max(longest, now - busy_since)
                busy_since = None
        elif busy_since is None:
            busy_since = now
        time.sleep(0.0005)
    if busy_since is not None:
        longest = max(longest, time.monotonic() - busy_since)
    return 1000.0 * longest


class Session:
    def __init__(self, args, app):
        self.args, self.app = args, app
        self.home = tempfile.mkdtemp(prefix="tavo-load-")
        self.vark = os.path.join(self.home, "config", "Vark")
        os.makedirs(self.vark)
        self.display = ":%d" % random.randint(200, 900)
        self.procs = []
        self.env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                        XDG_STATE_HOME=os.path.join(self.home, "state"), DISPLAY=self.display)

    def start(self, command, env=None):
        proc = subprocess.Popen(command, env=env or self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(proc)
        return proc

    def found(self):
        log = os.path.join(self.vark, "TavoRemote.log")
        return open(log, errors="replace").read().count("Found nDevice") if os.path.exists(log) else 0

    def stop(self):
        for p in reversed(self.procs):
            p.terminate()
        for p in self.procs:
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(self.home, ignore_errors=True)


def measure(app, what, args):
    """One run: a dict of figures, or None when the converters were not all found."""
    s = Session(args, app)
    try:
        s.start(["Xvfb", s.display, "-screen", "0", "1280x860x24", "-nolisten", "tcp"])
        while not os.path.exists("/tmp/.X11-unix/X" + s.display[1:]):
            time.sleep(0.05)
        sim = os.path.join(args.build, "simulator/tavo-sim")
        env = dict(s.env, LD_LIBRARY_PATH=os.path.join(args.build, "simulator/dnssd"))
        converters = 0
        if isinstance(what, int):
            converters = what
            units = ["127.0.0.%d" % (2 + i) for i in range(what)]
            for i, address in enumerate(units):
                s.start([sim, "--dante", address, "--xbay", "21", "--serial", "2207%04d" % (200 + i),
                         "--rate", str(args.sim_rate)])
            env["TAVO_SIM_DNSSD_SERVICES"] = ",".join("Tavo-%d=%s" % (i + 1, a) for i, a in enumerate(units))
            settings = settings_xml(8, None)
        elif what == "scan-default":
            env["TAVO_SIM_DNSSD_SERVICES"] = ""
            settings = settings_xml(None, None)
        elif what == "tcp-nowhere":
            settings = settings_xml(16, "127.0.0.1")
        else:
            s.start([sim, "--tcp", "127.0.0.1", "--silent"])
            settings = settings_xml(16, "127.0.0.1")
        with open(os.path.join(s.vark, "TavoRemote.xml"), "w") as f:
            f.write(settings)
        time.sleep(0.5)
        proc = s.start([app, "--headless"] if args.headless else [app], env=env)
        start = time.monotonic()
        if converters:
            while s.found() < converters and time.monotonic() - start < 30:
                time.sleep(0.02)
            if s.found() < converters:
                return None
        time.sleep(args.settle)
        cpu0, t0, sw0 = cpu_seconds(proc.pid), time.monotonic(), switches(proc.pid)
        time.sleep(args.seconds)
        cpu1, t1, sw1 = cpu_seconds(proc.pid), time.monotonic(), switches(proc.pid)
        rss, pss = memory_mb(proc.pid)
        woken = sum(n - sw0.get(task, 0) for task, n in sw1.items())
        if args.by_thread:
            names, by_name = thread_names(proc.pid), {}
            for task, n in sw1.items():
                name = names.get(task, "?")
                by_name[name] = by_name.get(name, 0) + (n - sw0.get(task, 0)) / (t1 - t0)
            print("  wakeups/s by thread: " + ", ".join("%s %.0f" % kv for kv in sorted(by_name.items(), key=lambda kv: -kv[1])),
                  flush=True)
        block = longest_block_ms(proc.pid, args.block_seconds) if args.block_seconds > 0 else None
        if proc.poll() is not None:
            return None
        return {"wakeups": woken / (t1 - t0), "cpu": 100.0 * (cpu1 - cpu0) / (t1 - t0),
                "rss": rss, "pss": pss, "block": block}
    finally:
        s.stop()


def describe(what):
    return "%d converter%s" % (what, "" if what == 1 else "s") if isinstance(what, int) else what


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build", help="build folder of this build (and of tavo-sim)")
    parser.add_argument("--before-app", help="another build of the application, measured alternately")
    parser.add_argument("--rounds", type=int, default=1, help="runs of each build and case")
    parser.add_argument("--converters", default="1,4,8", help="numbers of converters, comma-separated (empty: none)")
    parser.add_argument("--scenarios", default=",".join(SCENARIOS),
                        help="cases where nothing answers, comma-separated from: " + ", ".join(SCENARIOS))
    parser.add_argument("--sim-rate", type=int, default=1, help="meter blocks per second of each converter")
    parser.add_argument("--seconds", type=float, default=20.0, help="window for wakeups and CPU")
    parser.add_argument("--block-seconds", type=float, default=8.0, help="window for the longest block (0: none)")
    parser.add_argument("--headless", action="store_true", help="run the programs without their window")
    parser.add_argument("--by-thread", action="store_true", help="also print each thread's wakeups a second")
    parser.add_argument("--settle", type=float, default=3.0, help="seconds after the start before measuring")
    args = parser.parse_args()

    cases = [int(n) for n in args.converters.split(",") if n.strip()]
    cases += [c for c in args.scenarios.split(",") if c.strip()]
    for c in cases:
        if isinstance(c, str) and c not in SCENARIOS:
            parser.error("unknown scenario: " + c)
    builds = [("after", os.path.join(args.build, APP_PATH))]
    if args.before_app:
        builds.insert(0, ("before", args.before_app))
    else:
        builds[0] = ("this build", builds[0][1])

    print("machine load at start: %.1f (%d cores)" % (os.getloadavg()[0], os.cpu_count()))
    failed = False
    results = {}
    for round_ in range(args.rounds):
        for case in cases:
            for name, app in builds:
                figures = measure(app, case, args)
                if figures is None:
                    print("%s, %s: the converters were not all found within 30 s, or the program ended" % (name, describe(case)))
                    failed = True
                    continue
                results.setdefault((case, name), []).append(figures)
                block = "" if figures["block"] is None else "; longest block %.0f ms" % figures["block"]
                print("%s, %s (round %d): %.0f wakeups/s; CPU %.2f %% of a core; RSS %.1f MB, PSS %.1f MB%s"
                      % (name, describe(case), round_ + 1, figures["wakeups"], figures["cpu"], figures["rss"],
                         figures["pss"], block), flush=True)

    if args.rounds > 1 or args.before_app:
        print("means over %d round(s); machine load at end: %.1f" % (args.rounds, os.getloadavg()[0]))
        for case in cases:
            for name, _ in builds:
                runs = results.get((case, name), [])
                if not runs:
                    continue
                mean = lambda key: sum(r[key] for r in runs) / len(runs)
                blocks = [r["block"] for r in runs if r["block"] is not None]
                print("  %-13s %-10s %6.0f wakeups/s  CPU %5.2f %%  RSS %5.1f MB  PSS %5.1f MB%s"
                      % (describe(case), name, mean("wakeups"), mean("cpu"), mean("rss"), mean("pss"),
                         "  longest block %.0f ms" % max(blocks) if blocks else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    raise SystemExit(main())
