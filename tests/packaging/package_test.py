#!/usr/bin/env python3
"""The Debian package, in two stages.
build: made with CPack from the build folder, its name, fields and contents checked, and lintian.
run: unpacked into a temporary root, its desktop entry and metainfo validated, and its application
started the way the menu starts it (the desktop entry's Exec line) against the unpacked tavo-sim
on loopback under Xvfb, until the device shows and the program exits cleanly. Under strace, every
file the application creates or opens for writing must lie in the user's folders, and the
unpacked tree stays as it was. Every process it starts is stopped, whatever happens."""

import argparse
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from end_to_end_test import Failure, Session, read, wait_for  # noqa: E402

APP_ID = "com.varkworks.TavoRemote"
UNIT = "/usr/lib/systemd/user/tavo-remote.service"
ICON_SIZES = (48, 64, 128, 256)


def run(args, **kwargs):
    result = subprocess.run(args, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        raise Failure("%s failed (%d):\n%s%s" % (" ".join(args), result.returncode, result.stdout, result.stderr))
    return result.stdout


def build_package(build, out):
    run(["cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", out], timeout=600)
    debs = [f for f in os.listdir(out) if f.endswith(".deb")]
    if len(debs) != 1:
        raise Failure("expected one package, found %s" % debs)
    return os.path.join(out, debs[0])


def check_control(deb, version, programs):
    arch = run(["dpkg", "--print-architecture"]).strip()
    if os.path.basename(deb) != "tavo-remote_%s_%s.deb" % (version, arch):
        raise Failure("package file named " + os.path.basename(deb))
    fields = {}
    for line in run(["dpkg-deb", "-f", deb]).splitlines():
        if ":" in line and not line.startswith(" "):
            key, value = line.split(":", 1)
            fields[key] = value.strip()
    if fields.get("Version") != version:
        raise Failure("package version %r, project version %r" % (fields.get("Version"), version))
    # dpkg-shlibdeps has run when the libraries the programs link appear with their versions.
    for dependency in ("libc6 (>=", "libstdc++6 (>=", "libfreetype6", "libx11-6"):
        if dependency not in fields.get("Depends", ""):
            raise Failure("Depends lacks %s: %s" % (dependency, fields.get("Depends")))
    if fields.get("Recommends") != "libavahi-compat-libdnssd1":
        raise Failure("Recommends is %r" % fields.get("Recommends"))
    if "without hardware" not in run(["dpkg-deb", "-f", deb, "Description"]):
        raise Failure("the description does not say what tavo-sim is for")

    paths = {line.split()[-1].lstrip(".") for line in run(["dpkg-deb", "-c", deb]).splitlines()}
    expected = {"/usr/share/applications/%s.desktop" % APP_ID,
                "/usr/share/metainfo/%s.metainfo.xml" % APP_ID,
                "/usr/share/doc/tavo-remote/copyright",
                "/usr/share/doc/tavo-remote/changelog.gz",
                "/usr/share/icons/hicolor/scalable/apps/tavo-remote.svg"}
    expected |= {"/usr/share/icons/hicolor/%dx%d/apps/tavo-remote.png" % (n, n) for n in ICON_SIZES}
    expected.add(UNIT)
    for program in programs:
        expected |= {"/usr/bin/" + program, "/usr/share/man/man1/%s.1.gz" % program}
    missing = expected - paths
    if missing:
        raise Failure("the package lacks " + ", ".join(sorted(missing)))
    for path in paths:
        if not path.startswith("/usr/") and path not in ("/", "/usr"):
            raise Failure("the package installs outside /usr: " + path)
        if "dns_sd" in path:
            raise Failure("the package carries a DNS-SD library: " + path)
        if re.search(r"/systemd/user/.*\.wants/|/etc/", path):
            raise Failure("the package enables its service: " + path)
    # Nothing enables the service when the package is installed: no maintainer script runs systemctl.
    scripts = run(["dpkg-deb", "-I", deb])
    for script in ("postinst", "preinst"):
        if re.search(r"^\s*\d+ bytes,\s+\d+ lines\s+\*?\s*%s\b" % script, scripts, re.M):
            if "systemctl" in run(["dpkg-deb", "-I", deb, script]):
                raise Failure("the package's %s runs systemctl" % script)
    print("package contents: ok (%d paths)" % len(paths))


def check_lintian(deb, readme):
    """No errors; every warning's tag is explained in docs/DEVELOPING.md."""
    result = subprocess.run(["lintian", "--tag-display-limit", "0", deb], capture_output=True, text=True, timeout=600)
    tags = re.findall(r"^([EW]): tavo-remote\S*: (\S+)", result.stdout, re.M)
    errors = [tag for kind, tag in tags if kind == "E"]
    if errors or result.returncode not in (0, 2) and not tags:
        raise Failure("lintian:\n" + result.stdout + result.stderr)
    text = read(readme)
    unexplained = sorted({tag for kind, tag in tags if kind == "W" and tag not in text})
    if unexplained:
        raise Failure("lintian warnings not explained in docs/DEVELOPING.md: %s\n%s" % (unexplained, result.stdout))
    print("lintian: ok (%d warnings, all explained)" % len(tags))


def read_unit(path):
    """A systemd unit file as {section: {key: [values]}}."""
    unit, section = {}, None
    for line in read(path).splitlines():
        line = line.strip()
        if not line or line[0] in "#;":
            continue
        if line.startswith("[") and line.endswith("]"):
            section = unit.setdefault(line[1:-1], {})
        elif "=" in line and section is not None:
            key, value = line.split("=", 1)
            section.setdefault(key.strip(), []).append(value.strip())
        else:
            raise Failure("%s: a line that is neither a section nor a setting: %r" % (path, line))
    return unit


def check_unit(root, work):
    """The user service runs the headless mode, restarts on failure within a limit, gives up at
    once when another Tavo Remote owns the converters, and is stopped by SIGTERM. Where systemd-analyze is installed
    it verifies the unit (with its program's path pointed at the unpacked program); it must print
    nothing. Returns the command line and the stop signal."""
    path = root + UNIT
    unit = read_unit(path)
    one = lambda section, key, default=None: unit.get(section, {}).get(key, [default])[-1]
    command = one("Service", "ExecStart", "").split()
    if command != ["/usr/bin/tavo-remote", "--headless"]:
        raise Failure("the unit runs %r" % command)
    expected = {("Service", "Restart"): "on-failure", ("Service", "KillSignal"): "SIGTERM",
                ("Service", "RestartPreventExitStatus"): "1", ("Install", "WantedBy"): "default.target"}
    for (section, key), value in expected.items():
        if one(section, key, "SIGTERM" if key == "KillSignal" else None) != value:
            raise Failure("the unit's %s is %r, not %r" % (key, one(section, key), value))
    burst, pause = one("Unit", "StartLimitBurst", "0"), one("Service", "RestartSec", "0")
    if not (burst.isdigit() and pause.isdigit() and 1 <= int(burst) <= 10 and int(pause) >= 1):
        raise Failure("the unit restarts without a sane limit: StartLimitBurst=%s, RestartSec=%s" % (burst, pause))

    if shutil.which("systemd-analyze") is None:
        print("user service: ok (systemd-analyze is not installed: parsed only)")
    else:
        copy = os.path.join(work, "unit")
        runtime = os.path.join(copy, "runtime")
        os.makedirs(runtime, mode=0o700)
        with open(os.path.join(copy, "tavo-remote.service"), "w") as f:
            f.write(read(path).replace("/usr/bin/tavo-remote", root + "/usr/bin/tavo-remote"))
        result = subprocess.run(["systemd-analyze", "--man=no", "verify", "--user", os.path.join(copy, "tavo-remote.service")],
                                env=dict(os.environ, HOME=copy, XDG_RUNTIME_DIR=runtime), capture_output=True, text=True,
                                timeout=60)
        if result.returncode != 0 or (result.stdout + result.stderr).strip():
            raise Failure("systemd-analyze verify --user:\n" + result.stdout + result.stderr)
        print("user service: ok (systemd-analyze verify --user)")
    return command, getattr(signal, one("Service", "KillSignal", "SIGTERM"))


def run_as_unit(s, bindir, command, stop_signal, env):
    """The unit's command as the user service manager runs it, without a display, against the
    simulator still running: it serves the converter, a second start beside it exits with the
    status that stops restarts, and the unit's stop signal ends it with 0 after the goodbye."""
    program = [os.path.join(bindir, os.path.basename(command[0]))] + command[1:]
    env = {k: v for k, v in env.items() if k != "DISPLAY"}
    service = s.start("unit", program, env=env)
    # Its own lines only: the window's run before it found the device too.
    def found():
        before, mark, after = read(s.log).rpartition("Running without a window")
        return mark and "Found nDevice" in after
    wait_for("the headless mode to find the device", found, 60)
    if service.poll() is not None:
        raise Failure("the unit's command ended with %d: %r" % (service.returncode, read(os.path.join(s.home, "unit.out"))))
    # Its output goes to a file and the process itself is waited for: a pipe would also wait for
    # anything the program may have started that holds the pipe open.
    out_path = os.path.join(s.home, "unit-second.out")
    with open(out_path, "w") as out:
        second = subprocess.Popen(program, env=env, stdout=out, stderr=subprocess.STDOUT)
    try:
        code = second.wait(timeout=30)
    except subprocess.TimeoutExpired:
        stack = subprocess.run(["gdb", "-p", str(second.pid), "-batch", "-ex", "thread apply all bt 12"],
                               capture_output=True, text=True, timeout=60).stdout if shutil.which("gdb") else ""
        second.kill()
        second.wait()
        raise Failure("a second start of the unit's command did not end within 30 s: %r\n%s" % (read(out_path), stack[-6000:]))
    if code != 1 or "another Tavo Remote" not in read(out_path):
        raise Failure("a second start of the unit's command: exit %d, %r" % (code, read(out_path)))
    s.exit_app(service, [s.wire], stop_signal)
    print("user service's command: served, refused a second start, stopped cleanly by %s" % stop_signal.name)


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure(path + " is not a PNG")
    return struct.unpack(">II", header[16:24])


def check_files(root, version, build_dirs):
    share = os.path.join(root, "usr/share")
    desktop = os.path.join(share, "applications", APP_ID + ".desktop")
    run(["desktop-file-validate", desktop])
    run(["appstreamcli", "validate", "--no-net", os.path.join(share, "metainfo", APP_ID + ".metainfo.xml")])
    if 'release version="%s"' % version not in read(os.path.join(share, "metainfo", APP_ID + ".metainfo.xml")):
        raise Failure("the metainfo does not name release " + version)
    entry = dict(line.split("=", 1) for line in read(desktop).splitlines() if "=" in line)
    for n in ICON_SIZES:
        size = png_size(os.path.join(share, "icons/hicolor/%dx%d/apps/%s.png" % (n, n, entry["Icon"])))
        if size != (n, n):
            raise Failure("the %d pixel icon is %dx%d" % (n, *size))
    print("desktop entry, metainfo and icons: ok")

    # Nothing in the installed programs points back into the build or source tree. A sanitizer
    # build keeps source paths for its reports on purpose, so it passes no build_dirs.
    for name in os.listdir(os.path.join(root, "usr/bin")):
        with open(os.path.join(root, "usr/bin", name), "rb") as f:
            data = f.read()
        for folder in build_dirs:
            if os.fsencode(folder) in data:
                raise Failure("%s names %s" % (name, folder))
    return entry


def written_paths(trace):
    """Paths the traced processes created or opened for writing, and made or renamed to."""
    paths = []
    for line in read(trace).splitlines():
        if "= -1" in line:
            continue
        m = re.search(r'open(?:at)?\((?:AT_FDCWD, )?"([^"]*)", ([A-Z_|]+)', line)
        if m and re.search(r"O_WRONLY|O_RDWR|O_CREAT", m.group(2)):
            paths.append(m.group(1))
        for call in ("mkdir", "mkdirat", "rename", "renameat", "renameat2", "unlink", "unlinkat", "creat"):
            m = re.search(r"\b%s\((?:AT_FDCWD, |\d+, )?\"([^\"]*)\"(?:, (?:AT_FDCWD, |\d+, )?\"([^\"]*)\")?" % call, line)
            if m:
                paths += [p for p in m.groups() if p]
    return paths


class Traced:
    """A program run under strace: signals go to the program itself (strace would only detach
    on them), and waiting returns the program's exit code, which strace passes on."""

    def __init__(self, command, trace, **kwargs):
        calls = "open,openat,creat,mkdir,mkdirat,rename,renameat,renameat2,unlink,unlinkat"
        self.strace = subprocess.Popen(["strace", "-f", "-qq", "-o", trace, "-e", "trace=" + calls, *command], **kwargs)
        self.name = os.path.basename(command[0])
        self.pid = None

    def program(self):
        """The program's process id, once it runs (strace starts short-lived probes of its own first)."""
        if self.pid is None:
            wait_for("the traced program", lambda: self._find() is not None, 10)
        return self.pid

    def _find(self):
        try:
            with open("/proc/%d/task/%d/children" % (self.strace.pid, self.strace.pid)) as f:
                for child in f.read().split():
                    with open("/proc/%s/cmdline" % child, "rb") as c:
                        if os.path.basename(c.read().split(b"\0")[0]).decode() == self.name:
                            self.pid = int(child)
        except OSError:
            pass
        return self.pid

    def send_signal(self, sig):
        try:
            os.kill(self.program(), sig)
        except (ProcessLookupError, Failure):
            pass

    def kill(self):
        self.send_signal(signal.SIGKILL)
        self.strace.kill()

    def poll(self):
        return self.strace.poll()

    def wait(self, timeout=None):
        return self.strace.wait(timeout=timeout)


def run_unpacked(root, entry, version, work, unit, sanitized=False):
    """The application from the unpacked root, started as the menu starts it, against the
    unpacked tavo-sim, with a user home of its own."""
    bindir = os.path.join(root, "usr/bin")
    home = os.path.join(work, "user")
    os.makedirs(home)
    s = Session(None, os.path.join(bindir, "tavo-sim"), work)
    s.config = os.path.join(home, ".config")
    s.vark = os.path.join(s.config, "Vark")
    s.log = os.path.join(s.vark, "TavoRemote.log")
    s.settings = os.path.join(s.vark, "TavoRemote.xml")
    os.makedirs(s.vark)
    runtime = os.path.join(home, "runtime")
    os.makedirs(runtime, mode=0o700)
    base_env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=s.config, XDG_CACHE_HOME=os.path.join(home, ".cache"),
                    XDG_STATE_HOME=os.path.join(home, ".local", "state"),
                    XDG_RUNTIME_DIR=runtime,
                    DISPLAY=s.display,
                    PATH=bindir + os.pathsep + os.environ.get("PATH", ""))
    base_env.pop("LD_LIBRARY_PATH", None)
    s.env = lambda: base_env
    before = snapshot(root)
    trace = os.path.join(work, "app.strace")
    try:
        s.start("xvfb", ["Xvfb", s.display, "-screen", "0", "1280x860x24", "-nolisten", "tcp"])
        wait_for("the X server", lambda: os.path.exists("/tmp/.X11-unix/X" + s.display[1:]), 10)
        s.write_settings(16)
        s.start("tavo-sim", [s.sim, "--tcp", "127.0.0.1", "--record", s.wire])
        command = entry["Exec"].split()
        app = Traced(command, trace, cwd=work, env=base_env, stdout=open(os.path.join(work, "app.out"), "w"),
                     stderr=subprocess.STDOUT)
        s.procs["app"] = app
        app.program()

        wait_for("the device to be found", lambda: "Found nDevice [0] DeviceID [31]" in read(s.log), 60)
        if "Tavo Remote %s Build date: " % version not in read(s.log):
            raise Failure("the welcome line does not show version " + version)
        if "Current executable file: %s\n" % os.path.join(bindir, "tavo-remote") not in read(s.log):
            raise Failure("the log does not name the program's own file")
        print("device found: ok")
        time.sleep(2)  # a moment of streaming before the exit, as a user would give it
        s.exit_app(app, [s.wire])
        s.expect_saved(['name="TCPIPAddress" val="127.0.0.1"', 'name="Connection0_DeviceID" val="49"'])
        print("clean exit: ok")
        tavoctl = os.path.join(bindir, "tavoctl")
        if os.path.exists(tavoctl):
            # The command-line tool from the same package finds the same converter.
            out = subprocess.run([tavoctl, "--address", "127.0.0.1", "list"], env=base_env, cwd=work,
                                 capture_output=True, text=True, timeout=30)
            if out.returncode != 0 or "model Tavo" not in out.stdout:
                raise Failure("the unpacked tavoctl did not list the converter: %r %r" % (out.stdout, out.stderr))
            print("tavoctl list: ok")
        run_as_unit(s, bindir, *unit, base_env)
    except Failure:
        print("--- app output ---\n" + read(os.path.join(work, "app.out"))[-2000:])
        print("--- log ---\n" + read(s.log)[-2000:])
        raise
    finally:
        s.stop_all()

    if snapshot(root) != before:
        raise Failure("the unpacked tree changed while the application ran")
    allowed = (home + os.sep, "/dev/", "/proc/", "/tmp/.X11-unix/")
    if sanitized:
        # The thread sanitizer's runtime keeps scratch files of its own in /tmp.
        allowed += ("/tmp/tsan.",)
    written = set(written_paths(trace))
    if s.settings not in written:
        raise Failure("the trace does not show the settings being written: %s" % sorted(written))
    outside = sorted(p for p in written if not os.path.isabs(p) or not p.startswith(allowed))
    if outside:
        raise Failure("the application wrote outside the user's folders: %s" % outside)
    print("writes only in the user's folders: ok")


def snapshot(root):
    state = {}
    for folder, _, files in os.walk(root):
        for name in files:
            st = os.lstat(os.path.join(folder, name))
            state[os.path.join(folder, name)] = (st.st_size, st.st_mtime_ns)
    return state


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("stage", choices=("build", "run"),
                        help="build: make and check the package in --out; run: unpack it from --out and run it")
    parser.add_argument("--out", required=True, help="the folder the package is made in")
    parser.add_argument("--build", required=True, help="the build folder (holds CPackConfig.cmake)")
    parser.add_argument("--source", required=True, help="the source folder (holds README.md)")
    parser.add_argument("--version", required=True, help="the project version")
    parser.add_argument("--program", action="append", default=[], help="a program the package must carry")
    parser.add_argument("--sanitized", action="store_true",
                        help="a sanitizer build, whose programs name their source files on purpose")
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="tavo-package-")
    try:
        if args.stage == "build":
            shutil.rmtree(args.out, ignore_errors=True)
            deb = build_package(args.build, args.out)
            check_control(deb, args.version, args.program)
            check_lintian(deb, os.path.join(args.source, "docs", "DEVELOPING.md"))
        else:
            debs = [f for f in os.listdir(args.out) if f.endswith(".deb")] if os.path.isdir(args.out) else []
            if len(debs) != 1:
                raise Failure("no package in %s: the build stage has not run" % args.out)
            root = os.path.join(work, "root")
            run(["dpkg-deb", "-x", os.path.join(args.out, debs[0]), root])
            build_dirs = [] if args.sanitized else [os.path.realpath(args.build), os.path.realpath(args.source)]
            entry = check_files(root, args.version, build_dirs)
            unit = check_unit(root, work)
            run_unpacked(root, entry, args.version, work, unit, args.sanitized)
        return 0
    except (Failure, subprocess.TimeoutExpired) as failure:
        print("FAILED:", failure)
        return 1
    finally:
        if args.keep:
            print("work folder kept:", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
