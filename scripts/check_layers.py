#!/usr/bin/env python3
"""Fails when a file under src/ includes a header of a higher layer (see docs/ARCHITECTURE.md).

Usage: check_layers.py <src folder>. Prints each upward include as file:line and exits 1."""
import pathlib
import re
import sys

# Folders from the bottom up; a folder may include its own layer and the layers below it.
# The longest matching prefix decides a file's layer.
LAYERS = [
    (0, ["platform", "log", "resources", "files", "settings"]),
    (1, ["devices/usb"]),          # the USB driver loader, used by the device object
    (2, ["devices/protocol"]),
    (3, ["devices/values", "devices/links"]),  # the value table beside the links, both on the protocol
    (4, ["devices/manager"]),
    (5, ["scenes", "update", "service"]),  # service: the control socket, on the manager
    (6, ["ui/controls", "ui/attachments", "remote/web"]),  # the controls, the attachments binding them to values; the web remote
    (7, ["ui", "ui/adapter", "ui/metering", "ui/toolbar", "ui/dialogs"]),
    (8, ["ui/routing"]),
    (9, ["app", "window", "cli"]),       # the programs: the application shell and tavoctl
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    best, rank = "", None
    for r, prefixes in LAYERS:
        for p in prefixes:
            if (path == p or path.startswith(p + "/")) and len(p) > len(best):
                best, rank = p, r
    return rank


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src").resolve()
    if not src.is_dir():
        print(f"no folder {src}")
        return 2
    failures = []
    for f in sorted(src.rglob("*")):
        if f.suffix not in (".h", ".cpp") or not f.is_file():
            continue
        rel = f.relative_to(src).parent.as_posix()
        own = layer_of(rel)
        if own is None:
            failures.append(f"{f.relative_to(src)}: folder {rel} has no layer in scripts/check_layers.py")
            continue
        for n, line in enumerate(f.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m or not (src / m.group(1)).is_file():
                continue  # a header beside the file, generated, or from a library
            target = layer_of(pathlib.PurePosixPath(m.group(1)).parent.as_posix())
            if target is not None and target > own:
                failures.append(f"{f.relative_to(src)}:{n}: includes {m.group(1)} from a higher layer")
    for line in failures:
        print(line)
    if failures:
        print(f"{len(failures)} upward include(s); see docs/ARCHITECTURE.md")
        return 1
    print("layers: no upward include")
    return 0


if __name__ == "__main__":
    sys.exit(main())
