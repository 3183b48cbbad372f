#!/usr/bin/env python3
"""Fails when a source file includes a folder its own folder may not stand on.

Each platform room depends only downward: linux/ on the interfaces; evdev/ and atspi/ on linux/;
x11/ and wayland/ on those three, never on each other; session/ on every room. The programs'
code sees the interfaces only, except the two entry points, which build the session and
hold the standard streams.
"""
import pathlib
import re
import sys

INTERFACES = "platform"  # platform/*.h
ROOMS = {
    "platform": {INTERFACES},
    "platform/linux": {INTERFACES, "platform/linux"},
    "platform/evdev": {INTERFACES, "platform/linux", "platform/evdev"},
    "platform/atspi": {INTERFACES, "platform/linux", "platform/atspi"},
    "platform/x11": {INTERFACES, "platform/linux", "platform/evdev", "platform/atspi", "platform/x11"},
    "platform/wayland": {INTERFACES, "platform/linux", "platform/evdev", "platform/atspi", "platform/wayland"},
    "platform/session": {INTERFACES, "platform/linux", "platform/evdev", "platform/atspi", "platform/x11",
                         "platform/wayland", "platform/session"},
    "platform/fake": {INTERFACES, "platform/fake"},
}
ENTRY_POINTS = {"watchpane/main.cpp", "rowpeek/main.cpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"((?:platform|common|watchpane|rowpeek)/[^"]+)"', re.M)


def folder_of(path: str) -> str:
    return path.rsplit("/", 1)[0] if "/" in path else ""


def allowed(source: str, target: str) -> bool:
    src_dir, dst_dir = folder_of(source), folder_of(target)
    if src_dir.startswith("platform"):
        return dst_dir.startswith("common") or dst_dir in ROOMS.get(src_dir, set())
    if src_dir.startswith("common"):
        return dst_dir.startswith("common")
    # watchpane/ and rowpeek/: the interfaces, never a backend, but for the entry points.
    if dst_dir.startswith("platform/") and dst_dir != "platform":
        return source in ENTRY_POINTS and dst_dir in ("platform/session", "platform/linux")
    return True


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    wrong = []
    for top in ("platform", "common", "watchpane", "rowpeek"):
        for path in sorted((root / top).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            source = path.relative_to(root).as_posix()
            for target in INCLUDE.findall(path.read_text(errors="replace")):
                if not allowed(source, target):
                    wrong.append(f"{source}: includes {target}")
    for line in wrong:
        print(line, file=sys.stderr)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
