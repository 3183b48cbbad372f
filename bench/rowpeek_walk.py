#!/usr/bin/python3
"""Walk time and D-Bus requests of rowpeek against a plain pyatspi walk of the same window, side
by side, on the GTK 3 and the Qt 5 chat window, for a 600-row and a 5000-row chat list, and on
the web chat page (tests/fixtures/web/chat.html) in Chromium and Firefox ESR, where both walks
start at the page's document (the pyatspi walk finds it as rowpeek does: through the window's
"embeds" relation, else breadth first).

For each toolkit and list length: starts a headless desktop with accessibility
(scripts/desktop-session) and the chat fixture in front, then alternates rowpeek (its wall time
minus its fixed 320 ms wait) and a pyatspi walk in a fresh process that visits the same elements
in the same order with the same limits and position filter, reading what rowpeek reads of each:
role, name, description, extents and children, the text or value only of the roles whose text
or value rowpeek lists. Prints the median of each, their ratio, and the method calls
each sent per visited element (counted with a perf probe on libdbus, so that calls made straight
to the application count too; needs root and perf, else not counted).

With --wall, only rowpeek runs, and its whole wall time per run (start to exit, every wait
included) is printed: the figure a controller waits for. --compare OTHER/rowpeek alternates a
second build with the first, run for run, so that both see the same load.

With --stall MS (GTK 3 only), the fixture answers every request late: its main loop is blocked
MS ms after each 20 ms of work; with --wall this measures the walk's time bound.

With --stop, the application is stopped (SIGSTOP, or with --stop-signal USR2 the GTK fixture's
main loop is hung) a random 0.6-0.9 s into each run, and the time from the stop to rowpeek's
answer is printed, with the answer's "partial" key: the stop bound the manual promises.

  bench/rowpeek_walk.py PATH/TO/rowpeek [--runs N] [--rows N ...] [--toolkits gtk3 qt gtk4 chromium firefox]
  bench/rowpeek_walk.py PATH/TO/rowpeek --wall [--compare OTHER/rowpeek] [--runs N] [--rows 600] [--toolkits gtk3]
  bench/rowpeek_walk.py PATH/TO/rowpeek --stop [--stop-signal STOP|USR2] [--runs N] [--rows 5000] [--toolkits gtk3]
"""
import argparse
import json
import os
import random
import signal
import statistics
import subprocess
import sys
import time

import takeover_latency as tl  # noqa: E402  the session helper

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PYTHON = "/usr/bin/python3"
SETTLE_SEC = 0.320  # the fixed wait rowpeek had before it read anything (builds before it went)
FIXTURES = {
    "gtk3": ("chat_app.py", {}),
    "qt": ("chat_app_qt.py", {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}),
    "gtk4": ("chat_app_gtk4.py", {}),
}
PAGE = os.path.join(ROOT, "tests", "fixtures", "web", "chat.html")
STALL_MS = []  # with --stall: the GTK fixture's main loop blocked this long after each 20 ms of work
partials = set()  # the "partial" keys of the answers of one measurement ("none": no key)
# Browsers: the command line for a fresh profile folder and a page address.
BROWSERS = {
    "chromium": lambda profile, url: ["chromium", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                      "--disable-background-networking", "--disable-component-update",
                                      "--disable-sync", f"--user-data-dir={profile}", "--window-position=0,0",
                                      "--window-size=1200,800", url],
    "firefox": lambda profile, url: ["firefox-esr", "--no-remote", "--profile", profile, "--width", "1200",
                                     "--height", "800", url],
}

# The pyatspi walk, run in a fresh process so that it pays the same first-walk costs.
PYATSPI_WALK = r'''
import sys, time
import pyatspi
t0 = time.monotonic()
app = None
for a in pyatspi.Registry.getDesktop(0):
    if a is not None and (a.get_process_id() == int(sys.argv[1]) or (len(sys.argv) > 2 and a.name == sys.argv[2])):
        app = a
# Qt's top-level window is a filler, GTK's a frame.
window = [w for w in app if w.getRole() in (pyatspi.ROLE_FRAME, pyatspi.ROLE_FILLER)][0]
def shown_document(e):
    return e.getRole() == pyatspi.ROLE_DOCUMENT_WEB and e.getState().contains(pyatspi.STATE_SHOWING)
if len(sys.argv) > 2:
    # A browser: the page's document on screen, as rowpeek finds it: the window's "embeds"
    # relation, else breadth first.
    embedded = [r.getTarget(i) for r in window.getRelationSet()
                if r.getRelationType() == pyatspi.RELATION_EMBEDS for i in range(r.getNTargets())]
    found = next((d for d in embedded if d is not None and shown_document(d)), None)
    queue = [] if found else [window]
    while queue:
        e = queue.pop(0)
        if shown_document(e):
            found = e
            break
        queue.extend(c for c in e if c is not None)
    window = found
ext = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
edge = ext.x + min(max(ext.width * 0.48, 380), 540)
visited = set()
items = 0
# Texts and values are read where rowpeek reads them: the typed text of text fields, a cell's
# text when it has no name, the current value of scroll bars, sliders and the like.
TEXT_ROLES = (pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT, pyatspi.ROLE_PARAGRAPH)
VALUE_ROLES = (pyatspi.ROLE_SCROLL_BAR, pyatspi.ROLE_SLIDER, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_PROGRESS_BAR,
               pyatspi.ROLE_LEVEL_BAR)
def text_of(e, role, name):
    try:
        if role in TEXT_ROLES or (role == pyatspi.ROLE_TABLE_CELL and not name):
            return e.queryText().getText(0, -1)
        if role in VALUE_ROLES:
            return str(e.queryValue().currentValue)
    except NotImplementedError:
        pass
    return ""
def walk(e, depth):
    global items
    if len(visited) >= 3000 or depth > 30:
        return
    key = (e.get_bus_name() if hasattr(e, "get_bus_name") else "", e.path)
    if key in visited:
        return
    visited.add(key)
    role = e.getRole(); name = e.name; desc = e.description; val = text_of(e, role, name)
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


PROBE = "probe_libdbus:dbus_connection_send_with_reply"


def add_call_probe():
    """A kernel probe on libdbus's send_with_reply, through which every method call of rowpeek and
    of libatspi goes, on the bus or straight to the application alike (needs root and perf).
    Returns the perf event to count, or None."""
    lib = next((line.split()[-1] for line in subprocess.run(["ldconfig", "-p"], capture_output=True,
                                                             text=True).stdout.splitlines()
                if "libdbus-1.so.3 " in line), None)
    if lib is None:
        return None
    r = subprocess.run(["perf", "probe", "-x", lib, "-a", "dbus_connection_send_with_reply"], capture_output=True,
                       text=True)
    listed = subprocess.run(["perf", "probe", "-l"], capture_output=True, text=True).stdout
    return PROBE if r.returncode == 0 or PROBE in listed else None


def remove_call_probe():
    subprocess.run(["perf", "probe", "-d", PROBE], capture_output=True)


def counted(event, argv, env):
    """Runs argv under perf stat; its standard output and the number of method calls it sent."""
    r = subprocess.run(["perf", "stat", "-x", ",", "-e", event, "--"] + argv, env=env, capture_output=True, text=True)
    calls = next((int(line.split(",")[0]) for line in r.stderr.splitlines() if event in line), 0)
    return r.stdout, calls


def measure(rowpeek, toolkit, rows, runs, event, wall=None, stop=None):
    env = dict(os.environ)
    env.update(tl.session_start("--accessibility"))
    session = env["SESSION_DIR"]
    chat = None
    walk_args = []
    try:
        if toolkit in BROWSERS:
            # Chromium shows its tree only while the session's switch is on.
            subprocess.run(["dbus-send", "--session", "--type=method_call", "--dest=org.a11y.Bus", "/org/a11y/bus",
                            "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                            "variant:boolean:true"], env=env)
            profile = os.path.join(session, "browser-profile")
            os.makedirs(profile, exist_ok=True)
            chat = subprocess.Popen(BROWSERS[toolkit](profile, f"file://{PAGE}?rows={rows}"), env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            walk_args = ["Chromium" if toolkit == "chromium" else "Firefox"]
        else:
            script, extra = FIXTURES[toolkit]
            stall = ["--stall", str(STALL_MS[0])] if STALL_MS and toolkit == "gtk3" else []
            chat = subprocess.Popen([PYTHON, os.path.join(ROOT, "tests", "fixtures", script), "--rows", str(rows)]
                                    + stall, env={**env, **extra}, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        for _ in range(600):
            if subprocess.run(["wmctrl", "-a", "WhatsApp"], env=env).returncode == 0:
                break
            time.sleep(0.05)
        time.sleep(3.0 if walk_args else 1.0)

        partials.clear()

        def run_rowpeek(binary=rowpeek, settle=SETTLE_SEC):
            t = time.monotonic()
            r = subprocess.run([binary], env=env, capture_output=True, text=True)
            wall = time.monotonic() - t
            doc = json.loads(r.stdout)
            partials.add(doc.get("partial", "none"))
            return wall - settle, doc.get("visited_nodes", 0), len(doc.get("items", []))

        if stop is not None:
            # Stopped a random 0.6-0.9 s into each run: from the stop to the answer.
            run_rowpeek(rowpeek, 0)  # the application builds its accessible objects once
            runs_seen = []
            for _ in range(runs):
                started = time.monotonic()
                reader = subprocess.Popen([rowpeek], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                          text=True)
                into = random.uniform(0.6, 0.9)
                time.sleep(max(0.0, started + into - time.monotonic()))
                stopped_at = time.monotonic()
                chat.send_signal(stop)
                out, _ = reader.communicate(timeout=120)
                answered = time.monotonic() - stopped_at
                if stop == signal.SIGSTOP:
                    chat.send_signal(signal.SIGCONT)
                else:
                    time.sleep(62)  # the hung main loop comes back
                try:
                    doc = json.loads(out)
                except ValueError:
                    doc = {"error": out.strip()}
                runs_seen.append((into, answered, doc.get("partial", doc.get("error", "none")),
                                  doc.get("visited_nodes", 0)))
                time.sleep(0.5)
            return runs_seen, None, None, None, chat.poll() is None

        if wall is not None:
            # Whole wall times, the builds alternating run for run.
            run_rowpeek(wall[0], 0)  # the application builds its accessible objects once
            times = [[] for _ in wall]
            for _ in range(runs):
                for i, binary in enumerate(wall):
                    times[i].append(run_rowpeek(binary, 0))
            return times, None, None, None, chat.poll() is None

        def run_pyatspi():
            r = subprocess.run([PYTHON, "-c", PYATSPI_WALK, str(chat.pid)] + walk_args, env=env, capture_output=True,
                               text=True)
            secs, visited, items = r.stdout.split()
            return float(secs), int(visited), int(items)

        run_pyatspi()  # the application builds its accessible objects once, on the first walk
        ours, theirs = [], []
        for _ in range(runs):
            ours.append(run_rowpeek())
            theirs.append(run_pyatspi())
        ours_calls = theirs_calls = None
        if event is not None:
            ours_calls = counted(event, [rowpeek], env)[1]
            theirs_calls = counted(event, [PYTHON, "-c", PYATSPI_WALK, str(chat.pid)] + walk_args, env)[1]
        alive = chat.poll() is None
        return ours, theirs, ours_calls, theirs_calls, alive
    finally:
        if chat is not None:
            chat.kill()
            chat.wait()
        subprocess.run([os.path.join(ROOT, "scripts", "desktop-session"), "stop", session])


def main():
    p = argparse.ArgumentParser()
    p.add_argument("rowpeek")
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("--rows", type=int, nargs="+", default=[600, 5000])
    p.add_argument("--toolkits", nargs="+", default=["gtk3", "qt"], choices=sorted(FIXTURES) + sorted(BROWSERS))
    p.add_argument("--wall", action="store_true", help="only rowpeek, whole wall time per run")
    p.add_argument("--compare", help="a second rowpeek build, alternated with the first (with --wall)")
    p.add_argument("--stop", action="store_true", help="stop the application 0.6-0.9 s into each run")
    p.add_argument("--stall", type=int, help="a slow GTK fixture: its main loop blocked MS ms after each 20 ms")
    p.add_argument("--stop-signal", choices=("STOP", "USR2"), default="STOP",
                   help="STOP: the process stops; USR2: the GTK fixture's main loop hangs for 60 s")
    args = p.parse_args()
    if args.stall:
        STALL_MS.append(args.stall)

    if args.wall:
        report_wall(args)
        return 0
    if args.stop:
        report_stop(args)
        return 0
    event = add_call_probe()
    try:
        report(args, event)
    finally:
        if event is not None:
            remove_call_probe()


def report_wall(args):
    binaries = [args.rowpeek] + ([args.compare] if args.compare else [])
    for toolkit in args.toolkits:
        for rows in args.rows:
            times, _, _, _, alive = measure(args.rowpeek, toolkit, rows, args.runs, None, wall=binaries)
            print(f"{toolkit}, {rows} rows; application alive afterwards: {alive}")
            for binary, runs in zip(binaries, times):
                walls = [t for t, _, _ in runs]
                print(f"  {binary}: median wall time of {args.runs}: {statistics.median(walls) * 1000:.0f} ms "
                      f"[{', '.join(f'{t * 1000:.0f}' for t in walls)}]; visited {runs[0][1]}, items {runs[0][2]}; "
                      f"partial {', '.join(sorted(partials))}")
            sys.stdout.flush()


def report_stop(args):
    stop = signal.SIGSTOP if args.stop_signal == "STOP" else signal.SIGUSR2
    for toolkit in args.toolkits:
        for rows in args.rows:
            runs, _, _, _, alive = measure(args.rowpeek, toolkit, rows, args.runs, None, stop=stop)
            answers = [a for _, a, _, _ in runs]
            print(f"{toolkit}, {rows} rows, SIG{args.stop_signal} 0.6-0.9 s into the run; application alive "
                  f"afterwards: {alive}")
            print(f"  from the stop to the answer: median {statistics.median(answers) * 1000:.0f} ms, "
                  f"{min(answers) * 1000:.0f}-{max(answers) * 1000:.0f} ms over {len(runs)} runs")
            for into, answered, partial, visited in runs:
                print(f"    stopped at {into * 1000:.0f} ms: answer {answered * 1000:.0f} ms later, partial {partial}, "
                      f"visited {visited}")
            sys.stdout.flush()


def per_element(calls, visited):
    return "not counted (needs root and perf)" if calls is None else f"{calls / max(visited, 1):.2f} ({calls})"


def report(args, event):
    for toolkit in args.toolkits:
        for rows in args.rows:
            ours, theirs, ours_calls, theirs_calls, alive = measure(args.rowpeek, toolkit, rows, args.runs, event)
            a = statistics.median(t for t, _, _ in ours)
            b = statistics.median(t for t, _, _ in theirs)
            visited_ours, visited_theirs = ours[0][1], theirs[0][1]
            print(f"{toolkit}, {rows} rows: visited rowpeek {visited_ours} (items {ours[0][2]}), "
                  f"pyatspi {visited_theirs} (items {theirs[0][2]}); application alive afterwards: {alive}")
            print(f"  rowpeek walk (wall time minus the 320 ms wait), median of {args.runs}: {a * 1000:.0f} ms "
                  f"[{', '.join(f'{t * 1000:.0f}' for t, _, _ in ours)}]")
            print(f"  pyatspi walk (fresh process, walk only), median of {args.runs}: {b * 1000:.0f} ms "
                  f"[{', '.join(f'{t * 1000:.0f}' for t, _, _ in theirs)}]")
            print(f"  ratio rowpeek / pyatspi: {a / b:.2f}")
            print(f"  D-Bus calls per visited element: rowpeek {per_element(ours_calls, visited_ours)}, "
                  f"pyatspi {per_element(theirs_calls, visited_theirs)}")
            sys.stdout.flush()


if __name__ == "__main__":
    sys.exit(main())
