#!/usr/bin/env python3
"""`tavo-remote --headless` starts the remotes its settings file enables, against tavo-sim over
TCP/IP on loopback, with private settings and runtime folders.

A settings file as the "Remote Control..." dialog writes it, both remotes on loopback: the page
is served at the settings' port (to a browser on this computer, without a token) and OSC answers
at its port. The same file with --web and --osc: each option's listener replaces the settings'
one (nothing listens at the settings' ports), with no second server. SIGTERM ends it with exit 0.
Every process it starts is stopped, whatever happens."""

import argparse
import os
import re
import shutil
import signal
import socket
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from control_service_test import socket_path, without_display  # noqa: E402
from end_to_end_test import Failure, Session, read, report_failure, wait_for  # noqa: E402
from osc_test import message, read_message  # noqa: E402
import web_client  # noqa: E402

SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="ValidConnections" val="16"/>
  <VALUE name="TCPIPAddress" val="127.0.0.1"/>
  <VALUE name="RemoteWebEnabled" val="1"/>
  <VALUE name="RemoteWebPort" val="%d"/>
  <VALUE name="RemoteOscEnabled" val="1"/>
  <VALUE name="RemoteOscPort" val="%d"/>
  <VALUE name="RemoteInterface" val="127.0.0.1"/>
</PROPERTIES>
"""


def free_port(kind):
    with socket.socket(socket.AF_INET, kind) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def page_at(port):
    """The status of a GET of the page at 127.0.0.1:port; None when nothing listens."""
    try:
        status, answer = web_client.get("127.0.0.1", port, "/", timeout=5)
    except ConnectionRefusedError:
        return None
    if status == 200 and b"<title>Tavo Remote</title>" not in answer:
        raise Failure("port %d answered 200 with something else than the page" % port)
    return status


def osc_answers(port):
    """Whether OSC at 127.0.0.1:port answers a question about Monitor Out L's volume."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sender:
        sender.settimeout(3)
        sender.bind(("127.0.0.1", 0))
        sender.sendto(message("/tavo/1/output/monitor-l/volume"), ("127.0.0.1", port))
        try:
            address, args = read_message(sender.recv(8192))
        except (socket.timeout, ConnectionRefusedError):
            return False
        return address == "/tavo/1/output/monitor-l/volume" and len(args) == 1


def run_headless(s, name, options):
    """tavo-sim, and tavo-remote --headless with the options; its process and what it said on
    stderr."""
    s.start("sim-" + name, [s.sim, "--tcp", "127.0.0.1", "--record", s.wire + "." + name])
    logged = len(read(s.log))
    app = s.start(name, [s.app, "--headless", *options], env=without_display(s.env()))
    out = os.path.join(s.home, name + ".out")
    wait_for("the converter to be found", lambda: "Found nDevice [0]" in read(s.log)[logged:], 30)
    wait_for("the control socket", lambda: os.path.exists(socket_path(s)), 10)
    wait_for("the remotes to be announced", lambda: "OSC listens on" in read(out) and "the mixer page is at" in read(out), 10)
    # OSC lists the converters every second.
    wait_for("OSC to know the converter", lambda: osc_answers(int(re.search(r"OSC listens on 127\.0\.0\.1:(\d+)", read(out)).group(1))), 10)
    return app, read(out)


def stop(s, app, name):
    app.send_signal(signal.SIGTERM)
    if app.wait(timeout=15) != 0:
        raise Failure("exit code %d on SIGTERM" % app.returncode)
    s.procs["sim-" + name].kill()
    s.procs["sim-" + name].wait(timeout=10)


def run_test(s):
    web_port, osc_port = free_port(socket.SOCK_STREAM), free_port(socket.SOCK_DGRAM)
    with open(s.settings, "w") as f:
        f.write(SETTINGS % (web_port, osc_port))

    app, said = run_headless(s, "from-settings", [])
    if "the mixer page is at http://127.0.0.1:%d/\n" % web_port not in said or "OSC listens on 127.0.0.1:%d\n" % osc_port not in said:
        raise Failure("the settings' ports were not announced: %r" % said)
    if page_at(web_port) != 200:
        raise Failure("the page is not served at the settings' port")
    if not osc_answers(osc_port):
        raise Failure("OSC does not answer at the settings' port")
    stop(s, app, "from-settings")

    option_web, option_osc = free_port(socket.SOCK_STREAM), free_port(socket.SOCK_DGRAM)
    app, said = run_headless(s, "with-options", ["--web", "127.0.0.1:%d" % option_web, "--osc", "127.0.0.1:%d" % option_osc])
    if said.count("the mixer page is at") != 1 or said.count("OSC listens on") != 1:
        raise Failure("one page and one OSC listener expected: %r" % said)
    if page_at(option_web) != 200 or not osc_answers(option_osc):
        raise Failure("the options' listeners do not answer")
    if page_at(web_port) is not None or osc_answers(osc_port):
        raise Failure("the settings' listeners run beside the options'")
    stop(s, app, "with-options")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    home = tempfile.mkdtemp(prefix="tavo-remote-settings-")
    s = Session(args.app, args.sim, home)
    os.makedirs(s.vark)
    try:
        run_test(s)
        print("remote settings: ok")
        return 0
    except Failure as e:
        report_failure(s, home, e)
        return 1
    finally:
        s.stop_all()
        if not args.keep:
            shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
