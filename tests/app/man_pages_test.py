#!/usr/bin/env python3
"""The three man pages as built: each dated with the release date, each naming the other two
programs under SEE ALSO, and each formatted by man without a warning."""

import re
import subprocess
import sys

PROGRAMS = ("tavo-remote", "tavoctl", "tavo-sim")


def main():
    date, pages = sys.argv[1], sys.argv[2:]
    failures = []
    for path in pages:
        name = re.sub(r"\.1$", "", path.rsplit("/", 1)[-1])
        with open(path, encoding="utf-8") as f:
            text = f.read()
        header = text.splitlines()[0]
        if not header.startswith('.TH %s 1 "%s" ' % (name.upper(), date)):
            failures.append("%s: header %r has not the date %s" % (name, header, date))
        see_also = text.split(".SH SEE ALSO\n", 1)[1].split(".SH", 1)[0] if ".SH SEE ALSO\n" in text else ""
        for other in PROGRAMS:
            if other != name and ".BR %s (1)" % other not in see_also:
                failures.append("%s: SEE ALSO does not name %s" % (name, other))
        r = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", path], capture_output=True, text=True,
                           env={"MANWIDTH": "80", "PATH": "/usr/bin:/bin"}, timeout=60)
        if r.returncode != 0 or r.stderr.strip():
            failures.append("%s: man says %s" % (name, r.stderr.strip() or "exit %d" % r.returncode))
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
