#!/usr/bin/python3
"""Walk time of rowpeek against a plain pyatspi walk of the same GTK window, side by side.

Starts a headless desktop with accessibility (scripts/desktop-session), the chat fixture with a
chat list of about 3000 elements in front, then alternates: rowpeek (its wall time minus its
fixed 320 ms wait) and a pyatspi walk in a fresh process that visits the same elements in the
same order with the same limits and position filter, reading role, name, description, text or
value, extents and children. Prints the median of each and their ratio.

  bench/rowpeek_walk.py PATH/TO/rowpeek [--runs N] [--rows N]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PYTHON = "/usr/bin/python3"
SETTLE_SEC = 0.320  # rowpeek's fixed wait before it reads anything

# The pyatspi walk, run in a fresh process so that it pays the same first-walk costs.
PYATSPI_WALK = r'''
import sys, time
import pyatspi
t0 = time.monotonic()
app = None
for a in pyatspi.Registry.getDesktop(0):
    if a is not None and a.get_process_id() == int(sys.argv[1]):
        app = a
window = [w for w in app if w.getRole() == pyatspi.ROLE_FRAME][0]
ext = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
edge = ext.x + min(max(ext.width * 0.48, 380), 540)
visited = set()
items = 0
def text_of(e):
    try:
        t = e.queryText()
        return t.getText(0, -1)
    except NotImplementedError:
        pass
    try:
        return str(e.queryValue().currentValue)
    except NotImplementedError:
        return ""
def walk(e, depth):
    global items
    if len(visited) >= 3000 or depth > 30:
        return
    key = (e.get_bus_name() if hasattr(e, "get_bus_name") else "", e.path)
    if key in visited:
        return
    visited.add(key)
    e.getRole(); name = e.name; desc = e.description; val = text_of(e)
    try:
        x = e.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if x.width > 4 and x.height > 4:
            if x.x > edge:
                return
    except NotImplementedError:
        pass
    if name or desc or val:
        items += 1
    for c in e:
        if c is not None:
            walk(c, depth + 1)
        if len(visited) >= 3000:
            break
walk(window, 0)
print(time.monotonic() - t0, len(visited), items)
'''


def main():
    p = argparse.ArgumentParser()
    p.add_argument("rowpeek")
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("--rows", type=int, default=620)
    args = p.parse_args()

    out = subprocess.run([os.path.join(ROOT, "scripts", "desktop-session"), "start", "--accessibility",
                          "--owner", str(os.getpid())], capture_output=True, text=True, check=True).stdout
    env = dict(os.environ)
    env.update(line.split("=", 1) for line in out.strip().splitlines())
    session = env["SESSION_DIR"]
    chat = None
    try:
        chat = subprocess.Popen([PYTHON, os.path.join(ROOT, "tests", "fixtures", "chat_app.py"), "--rows",
                                 str(args.rows)], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(200):
            if subprocess.run(["wmctrl", "-a", "WhatsApp"], env=env).returncode == 0:
                break
            time.sleep(0.05)
        time.sleep(0.5)

        def run_rowpeek():
            t = time.monotonic()
            r = subprocess.run([args.rowpeek], env=env, capture_output=True, text=True)
            wall = time.monotonic() - t
            doc = json.loads(r.stdout)
            return wall - SETTLE_SEC, doc.get("visited_nodes"), len(doc.get("items", []))

        def run_pyatspi():
            r = subprocess.run([PYTHON, "-c", PYATSPI_WALK, str(chat.pid)], env=env, capture_output=True, text=True)
            secs, visited, items = r.stdout.split()
            return float(secs), int(visited), int(items)

        run_pyatspi()  # the application builds its accessible objects once, on the first walk
        ours, theirs = [], []
        for _ in range(args.runs):
            ours.append(run_rowpeek())
            theirs.append(run_pyatspi())
        a = statistics.median(t for t, _, _ in ours)
        b = statistics.median(t for t, _, _ in theirs)
        print(f"elements visited: rowpeek {ours[0][1]} (items {ours[0][2]}), pyatspi {theirs[0][1]} (items {theirs[0][2]})")
        print(f"rowpeek walk (wall time minus the 320 ms wait), median of {args.runs}: {a * 1000:.0f} ms "
              f"[{', '.join(f'{t * 1000:.0f}' for t, _, _ in ours)}]")
        print(f"pyatspi walk (fresh process, walk only), median of {args.runs}: {b * 1000:.0f} ms "
              f"[{', '.join(f'{t * 1000:.0f}' for t, _, _ in theirs)}]")
        print(f"ratio rowpeek / pyatspi: {a / b:.2f}")
    finally:
        if chat is not None:
            chat.kill()
            chat.wait()
        subprocess.run([os.path.join(ROOT, "scripts", "desktop-session"), "stop", session])


if __name__ == "__main__":
    sys.exit(main())
