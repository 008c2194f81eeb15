#!/usr/bin/env python3
"""`./run --screenshot FILE` as a user runs it, from a folder of their own: the real ./run and
scripts/run-with-simulator.sh in a copy of the checkout whose build step is this build folder.

A relative FILE is written in the folder ./run was started from; the application quits before
the simulator, so its goodbye reaches it; no session folder is left behind; a converter that
never appears is a failure (exit 1, said), not a screenshot of an empty window."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from end_to_end_test import Failure, read  # noqa: E402

NO_BUILD = "#!/bin/sh\n# The test's build folder is built already.\nexit 0\n"


def make_checkout(root, source, build):
    checkout = os.path.join(root, "checkout")
    os.makedirs(os.path.join(checkout, "scripts"))
    shutil.copy2(os.path.join(source, "run"), checkout)
    shutil.copy2(os.path.join(source, "scripts", "run-with-simulator.sh"), os.path.join(checkout, "scripts"))
    for stub in ("ensure-deps.sh", "build.sh"):
        path = os.path.join(checkout, "scripts", stub)
        with open(path, "w") as f:
            f.write(NO_BUILD)
        os.chmod(path, 0o755)
    os.symlink(build, os.path.join(checkout, "build"))
    return checkout


def run_script(checkout, cwd, tmpdir, *args):
    env = dict(os.environ, TMPDIR=tmpdir)
    env.pop("DISPLAY", None)
    # The application's control socket goes in the private temporary folder, never the user's.
    env.pop("XDG_RUNTIME_DIR", None)
    return subprocess.run([os.path.join(checkout, "run"), *args], cwd=cwd, env=env,
                          capture_output=True, text=True, timeout=90)


def check(root, checkout):
    cwd = os.path.join(root, "here")
    tmpdir = os.path.join(root, "tmp")
    os.makedirs(cwd)
    os.makedirs(tmpdir)
    wire = os.path.join(root, "wire.txt")

    r = run_script(checkout, cwd, tmpdir, "--screenshot", "shot.png", "--", "--record", wire)
    shot = os.path.join(cwd, "shot.png")
    if r.returncode != 0 or "Screenshot saved to " + shot not in r.stdout:
        raise Failure("screenshot run: exit %d\n%s%s" % (r.returncode, r.stdout, r.stderr))
    with open(shot, "rb") as f:
        if f.read(8) != b"\x89PNG\r\n\x1a\n":
            raise Failure("shot.png is not a PNG image")
    if os.path.exists(os.path.join(checkout, "shot.png")):
        raise Failure("the screenshot was written inside the checkout")
    lines = [line.split("\t", 1)[1].strip() for line in read(wire).splitlines() if "\t" in line]
    if "write 27 = 6" not in lines or "command 2" not in lines[lines.index("write 27 = 6"):] \
            or "write 27 = 0" not in lines[lines.index("command 2"):]:
        raise Failure("the goodbye did not reach the simulator: " + ", ".join(lines[-6:]))
    if os.listdir(tmpdir):
        raise Failure("left behind: " + ", ".join(os.listdir(tmpdir)))
    print("screenshot: ok")

    # A simulator that refuses its options never answers: no screenshot, and says so.
    r = run_script(checkout, cwd, tmpdir, "--screenshot", "none.png", "--", "--no-such-option")
    if r.returncode != 1 or "did not appear" not in r.stderr or "Screenshot saved" in r.stdout:
        raise Failure("no converter: exit %d\n%s%s" % (r.returncode, r.stdout, r.stderr))
    if os.path.exists(os.path.join(cwd, "none.png")):
        raise Failure("a screenshot was saved although no converter appeared")
    if os.listdir(tmpdir):
        raise Failure("left behind: " + ", ".join(os.listdir(tmpdir)))
    print("no converter: ok")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True, help="the checkout holding ./run")
    parser.add_argument("--build", required=True, help="the built build folder")
    args = parser.parse_args()
    root = tempfile.mkdtemp(prefix="tavo-run-test-")
    try:
        check(root, make_checkout(root, args.source, os.path.abspath(args.build)))
        return 0
    except Failure as failure:
        print("FAILED:", failure)
        return 1
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
