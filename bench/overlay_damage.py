#!/usr/bin/python3
"""The area the overlay damages per tick, as a compositor sees it: the X DAMAGE extension's raw
rectangles on each of the overlay's windows, over a few seconds of the active look, with picom
running (so the panels are composited as on a person's desktop). Prints the damaged pixels per
tick (a tick is 80 ms), the glow's own band area for comparison, and the bounding box a
compositor that asks only for bounding boxes (mutter) gets per report.

    bench/overlay_damage.py [--build DIR] [--seconds N] [--size WxH]
"""
import argparse
import ctypes
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import takeover_latency as tl  # noqa: E402  the session helpers

REPORT_RAW_RECTANGLES = 0


class DamageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong),
                ("level", ctypes.c_int), ("more", ctypes.c_int), ("timestamp", ctypes.c_ulong),
                ("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                ("gx", ctypes.c_short), ("gy", ctypes.c_short), ("gwidth", ctypes.c_ushort),
                ("gheight", ctypes.c_ushort)]


def overlay_windows(display):
    """The overlay's top-level windows, by their name."""
    out = subprocess.run(["xwininfo", "-root", "-children"], env=dict(os.environ, DISPLAY=display),
                         capture_output=True, text=True).stdout
    return [int(line.split()[0], 16) for line in out.splitlines() if '"watchpane overlay"' in line]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.environ.get("WP_BUILD_DIR", os.path.join(tl.HERE, "build")))
    parser.add_argument("--seconds", type=float, default=5)
    parser.add_argument("--size", default="1440x900")
    args = parser.parse_args()
    program = os.path.join(args.build, "bin", "watchpane")
    out = subprocess.run([os.path.join(tl.HERE, "scripts", "desktop-session"), "start", "--compositor", "--size",
                          args.size, "--owner", str(os.getpid())], capture_output=True, text=True, check=True).stdout
    session = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    work = tempfile.mkdtemp(prefix="wp-damage-")
    state = os.path.join(work, "state.json")
    with open(state, "w") as f:
        f.write('{"state":"active","step":"measuring"}')
    env = dict(os.environ, DISPLAY=session["DISPLAY"], HOME=work, KOVA_OVERLAY_MAX_SILENCE_SEC="100000")
    overlay = subprocess.Popen([program, "overlay", state, "0"], env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    try:
        overlay.stdout.readline()
        time.sleep(1.0)
        x11 = ctypes.CDLL("libX11.so.6")
        xd = ctypes.CDLL("libXdamage.so.1")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xd.XDamageCreate.restype = ctypes.c_ulong
        xd.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        d = x11.XOpenDisplay(session["DISPLAY"].encode())
        event_base = ctypes.c_int()
        error_base = ctypes.c_int()
        if not xd.XDamageQueryExtension(ctypes.c_void_p(d), ctypes.byref(event_base), ctypes.byref(error_base)):
            sys.exit("overlay_damage: no DAMAGE extension")
        for w in overlay_windows(session["DISPLAY"]):
            xd.XDamageCreate(d, w, REPORT_RAW_RECTANGLES)
        x11.XSync(ctypes.c_void_p(d), 0)
        event = (ctypes.c_char * 192)()
        area = 0
        reports = 0
        bbox_area = 0
        per_window = {}
        start = time.monotonic()
        while time.monotonic() - start < args.seconds:
            while x11.XPending(ctypes.c_void_p(d)) > 0:
                x11.XNextEvent(ctypes.c_void_p(d), event)
                e = DamageEvent.from_buffer(event)
                if e.type != event_base.value:
                    continue
                area += e.width * e.height
                reports += 1
                key = (e.drawable, e.gwidth, e.gheight)
                per_window[key] = per_window.get(key, 0) + e.width * e.height
                bbox_area = max(bbox_area, e.gwidth * e.gheight)
            time.sleep(0.005)
        ticks = args.seconds / 0.08
        print(f"{args.size} with picom: {area / ticks:.0f} px damaged per tick in {reports / ticks:.1f} rectangles; "
              f"the largest window damaged is {bbox_area} px, which a compositor that asks for bounding boxes repaints")
        for (_w, gw, gh), a in sorted(per_window.items(), key=lambda kv: -kv[1]):
            print(f"  window {gw} x {gh}: {a / ticks:.0f} px per tick")
    finally:
        overlay.kill()
        overlay.wait()
        subprocess.run([os.path.join(tl.HERE, "scripts", "desktop-session"), "stop", session["SESSION_DIR"]])


if __name__ == "__main__":
    main()
