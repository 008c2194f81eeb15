#!/usr/bin/env python3
"""Figures of the web remote: `tavo-remote --headless --web 127.0.0.1:0` against tavo-sim over
TCP/IP on loopback (streaming 30 meter blocks a second), with private settings and runtime folders.

latency: a fader move as the page sends it (a set of "Line In L -> Monitor Out" over the
WebSocket) until the crosspoint's write appears in the simulator's record of the wire, and until
the confirmed answer; median and 90th percentile of --moves moves.
cpu: the headless program's CPU over --seconds with no page, then with four WebSocket clients
each streaming the meters at 30 frames a second as the page does, in turns (--rounds).
Run by hand:  python3 bench/web/web_remote_bench.py --build build [--moves 200] [--seconds 20] [--rounds 2]"""

import argparse
import json
import os
import shutil
import statistics
import sys
import tempfile
import threading
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "e2e"))
from control_service_test import without_display  # noqa: E402
from end_to_end_test import Session  # noqa: E402
from web_remote_test import start_headless  # noqa: E402
import web_client  # noqa: E402


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def latency(s, host, port, moves):
    ws = web_client.WebSocket(host, port)
    ws.call("version")
    wire = open(s.wire, "rb")
    wire.seek(0, os.SEEK_END)
    to_wire, to_answer = [], []
    for i in range(moves):
        level = "-10 dB, C" if i % 2 == 0 else "-10.5 dB, C"
        request = {"jsonrpc": "2.0", "id": 100 + i, "method": "set",
                   "params": {"name": "Line In L -> Monitor Out", "value": level}}
        seen = b""
        started = time.perf_counter()
        ws.send_text(json.dumps(request))
        while b"write 1152 = " not in seen and b"write 1184 = " not in seen:
            chunk = wire.read()
            if chunk:
                seen += chunk
            elif time.perf_counter() - started > 5:
                raise SystemExit("no write on the wire for move %d" % i)
            else:
                time.sleep(0.0002)
        to_wire.append(time.perf_counter() - started)
        while True:
            message = json.loads(ws.receive())
            if message.get("id") == 100 + i:
                break
        to_answer.append(time.perf_counter() - started)
        time.sleep(0.02)
    ws.close()

    def ms(values, q):
        return 1000 * statistics.quantiles(values, n=10)[q - 1] if q else 1000 * statistics.median(values)
    print("fader move to the wire: median %.2f ms, 90th percentile %.2f ms; to the confirmed answer: median %.2f ms, 90th %.2f ms (%d moves)"
          % (ms(to_wire, 0), ms(to_wire, 9), ms(to_answer, 0), ms(to_answer, 9), moves))


def meter_pages(host, port, count, stop):
    """Clients streaming the meters at 30 frames a second, reading every frame, until stop."""
    frames = [0] * count

    def page(i):
        ws = web_client.WebSocket(host, port)
        ws.call("subscribe")
        ws.call("meters", rate=30)
        ws.sock.settimeout(1)
        while not stop.is_set():
            try:
                ws.receive()
                frames[i] += 1
            except OSError:
                pass
        ws.close()

    threads = [threading.Thread(target=page, args=(i,)) for i in range(count)]
    for t in threads:
        t.start()
    return threads, frames


def cpu(s, host, port, seconds, rounds):
    pid = s.procs["headless"].pid
    results = {0: [], 4: []}
    for _ in range(rounds):
        for pages in (0, 4):
            stop = threading.Event()
            threads, frames = meter_pages(host, port, pages, stop) if pages else ([], [])
            time.sleep(2)
            before, started = cpu_seconds(pid), time.monotonic()
            time.sleep(seconds)
            used = (cpu_seconds(pid) - before) / (time.monotonic() - started) * 100
            got = sum(frames) / (time.monotonic() - started - 0) if frames else 0
            stop.set()
            for t in threads:
                t.join()
            results[pages].append(used)
            print("%d pages: %.2f %% of one core%s" % (pages, used, " (%.0f meter frames/s in all)" % got if pages else ""))
    print("mean: no page %.2f %%, four pages %.2f %%: %.2f %% more"
          % (statistics.mean(results[0]), statistics.mean(results[4]), statistics.mean(results[4]) - statistics.mean(results[0])))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--moves", type=int, default=200)
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--rounds", type=int, default=2)
    args = parser.parse_args()
    app = os.path.join(args.build, "src/app/TavoRemote_artefacts/RelWithDebInfo/Tavo Remote")
    sim = os.path.join(args.build, "simulator/tavo-sim")
    home = tempfile.mkdtemp(prefix="tavo-web-bench-")
    s = Session(app, sim, home)
    os.makedirs(s.vark)
    try:
        host, port = start_headless(s, "127.0.0.1:0", env=without_display(s.env()))
        time.sleep(2)
        latency(s, host, port, args.moves)
        cpu(s, host, port, args.seconds, args.rounds)
        with open("/proc/loadavg") as f:
            print("machine load:", f.read().split()[:3])
    finally:
        s.stop_all()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
