#!/usr/bin/env python3
"""How long a key takes to reach the screen while the program scans for converters and none answers.

Tavo Remote runs under Xvfb with the default links (USB, PCIe/Thunderbolt, Dante with the
simulator's DNS-SD library finding nothing), so that it rescans every 2 s. The main menu is opened
with a click on its button; then Down is pressed again and again through the XTEST extension, as a
keyboard would, and the menu's area of the screen is read back (XGetImage, about a millisecond a
read) until the highlighted entry has moved. The figure is the time from the key to the first
read that shows the change: the key's way through the X server, the message thread (which may be
busy with a scan), the repaint and the paint's way back to the screen.

Run it in a network namespace of its own, so that nothing reaches the machine's network:
  unshare -n bash -c 'ip link set lo up; python3 bench/app/key_figures.py --build build'
With --before-app PATH another build is measured in the same run, alternating with this one."""

import argparse
import ctypes
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from load_figures import Session, settings_xml  # noqa: E402


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int)]


class Screen:
    """The display read and typed on through the X library, without the program's help."""

    def __init__(self, display):
        self.x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.POINTER(XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open " + display)
        self.root = self.x11.XDefaultRootWindow(self.dpy)

    def read(self, area):
        x, y, w, h = area
        image = self.x11.XGetImage(self.dpy, self.root, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        data = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * h)
        self.x11.XDestroyImage(image)
        return data

    def key(self, name):
        code = self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(name.encode()))
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        self.x11.XFlush(self.dpy)


def measure(app, args):
    """The key-to-screen times of one run, in milliseconds."""
    s = Session(args, app)
    try:
        s.start(["Xvfb", s.display, "-screen", "0", "1280x860x24", "-nolisten", "tcp"])
        while not os.path.exists("/tmp/.X11-unix/X" + s.display[1:]):
            time.sleep(0.05)
        env = dict(s.env, LD_LIBRARY_PATH=os.path.join(args.build, "simulator/dnssd"), TAVO_SIM_DNSSD_SERVICES="")
        with open(os.path.join(s.vark, "TavoRemote.xml"), "w") as f:
            f.write(settings_xml(None, None))
        s.start([app], env=env)

        def xdotool(*a):
            return subprocess.run(["xdotool", *a], env=s.env, capture_output=True, text=True, timeout=10).stdout

        deadline = time.monotonic() + 30
        window = []
        while not window and time.monotonic() < deadline:
            window = xdotool("search", "--onlyvisible", "--name", "^Tavo Remote$").split()
            time.sleep(0.2)
        if not window:
            return []
        time.sleep(args.settle)
        geometry = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window[0]).split()
                        if "=" in line)
        wx, wy = int(geometry["X"]), int(geometry["Y"])
        xdotool("mousemove", str(wx + 18), str(wy + 42), "click", "1")  # the main menu's button
        time.sleep(1.0)
        screen = Screen(s.display)
        area = (wx + 10, wy + 50, 300, 600)  # where the menu opens, below its button
        times = []
        for _ in range(args.keys):
            before = screen.read(area)
            start = time.monotonic()
            screen.key("Down")
            while time.monotonic() - start < 2.0:
                if screen.read(area) != before:
                    times.append(1000.0 * (time.monotonic() - start))
                    break
            time.sleep(0.05 + 0.25 * (len(times) % 4) / 4)  # keys at different points of the scan cycle
        screen.key("Escape")
        return times
    finally:
        s.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build", help="build folder of this build (and of tavo-sim)")
    parser.add_argument("--before-app", help="another build of the application, measured alternately")
    parser.add_argument("--rounds", type=int, default=1, help="runs of each build")
    parser.add_argument("--keys", type=int, default=40, help="keys pressed in a run")
    parser.add_argument("--settle", type=float, default=3.0, help="seconds after the window shows")
    args = parser.parse_args()
    app = os.path.join(args.build, "src/app/TavoRemote_artefacts/RelWithDebInfo/Tavo Remote")
    builds = [("before", args.before_app), ("after", app)] if args.before_app else [("this build", app)]
    results = {name: [] for name, _ in builds}
    for _ in range(args.rounds):
        for name, path in builds:
            times = measure(path, args)
            print("%s: %d of %d keys seen" % (name, len(times), args.keys), flush=True)
            results[name] += times
    for name, times in results.items():
        if times:
            times.sort()
            print("  %-10s key to screen: median %.1f ms, 90th percentile %.1f ms, longest %.1f ms (%d keys)"
                  % (name, statistics.median(times), times[int(0.9 * (len(times) - 1))], times[-1], len(times)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
