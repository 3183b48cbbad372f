#!/usr/bin/env python3
"""Fails when a source file includes a folder its own folder may not stand on.

Each platform room depends only downward: linux/ on the interfaces; evdev/ and atspi/ on linux/;
x11/ and wayland/ on those three, never on each other; session/ on every room. The programs'
code sees the interfaces only, except the two entry points, which build the session and
hold the standard streams.

watchpane's own folders depend one way too: core/ (entry, overlay start-up and loop, hold,
time-outs, state file, doctor) on the rest; display/ on input/ (the person's-click verdict) and
files/; focus/ and input/ on nothing of watchpane's; files/ (what tells a file may have changed)
on nothing. A folder missing from the order is refused until it is placed in it. Neither program
includes the other's code.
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
# watchpane's folders, each with the folders of watchpane it may include (itself among them).
WATCHPANE = {
    "watchpane": {"watchpane", "watchpane/core"},  # main.cpp
    "watchpane/core": {"watchpane/core", "watchpane/display", "watchpane/focus", "watchpane/input",
                       "watchpane/files"},
    "watchpane/display": {"watchpane/display", "watchpane/input", "watchpane/files"},
    "watchpane/focus": {"watchpane/focus"},
    "watchpane/input": {"watchpane/input"},
    "watchpane/files": {"watchpane/files"},
}
ENTRY_POINTS = {"watchpane/main.cpp", "rowpeek/main.cpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"((?:platform|common|watchpane|rowpeek)/[^"]+)"', re.M)


def folder_of(path: str) -> str:
    return path.rsplit("/", 1)[0] if "/" in path else ""


def program_of(folder: str) -> str:
    return folder.split("/", 1)[0]


def allowed(source: str, target: str) -> bool:
    src_dir, dst_dir = folder_of(source), folder_of(target)
    if src_dir.startswith("platform"):
        return dst_dir.startswith("common") or dst_dir in ROOMS.get(src_dir, set())
    if src_dir.startswith("common"):
        return dst_dir.startswith("common")
    # watchpane/ and rowpeek/: the interfaces, never a backend, but for the entry points.
    if dst_dir.startswith("platform/") and dst_dir != "platform":
        return source in ENTRY_POINTS and dst_dir in ("platform/session", "platform/linux")
    if program_of(dst_dir) in ("watchpane", "rowpeek") and program_of(dst_dir) != program_of(src_dir):
        return False
    if program_of(src_dir) == "watchpane" and program_of(dst_dir) == "watchpane":
        return dst_dir in WATCHPANE.get(src_dir, set())
    return True


def unplaced_folders(root: pathlib.Path) -> list:
    """watchpane folders that hold sources but have no place in the order."""
    top = root / "watchpane"
    found = {folder_of(p.relative_to(root).as_posix()) for p in top.rglob("*") if p.suffix in (".h", ".cpp")}
    return sorted(found - WATCHPANE.keys())


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    wrong = [f"{folder}/: a watchpane folder with no place in the order of cmake/check_layers.py"
             for folder in unplaced_folders(root)]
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
