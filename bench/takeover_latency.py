#!/usr/bin/python3
"""Takeover latency of the overlay: from a hardware-like pointer move to the pause being in the
state file, over a number of moves (50 by default). Prints the median and the 95th percentile.

The overlay runs on a nested desktop. Without --kernel each move is made on the outer display,
from where the nested server relays it through its own (non-XTEST) devices, exactly as the
hardware's input arrives; the clock starts when the move is flushed to the outer server. With
--kernel the overlay reads a kernel input tree whose physical mouse is a FIFO, and the clock
starts when the move's records are written to it. It stops when the state file first reads
"paused". Each hold is left to count down and resume before the next move.

    bench/takeover_latency.py [--build DIR] [--events N] [--kernel]
"""
import argparse
import ctypes
import json
import shutil
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def session_start(*options):
    """A headless desktop (nested by default) that ends with this process; its KEY=VALUE lines."""
    out = subprocess.run([os.path.join(HERE, "scripts", "desktop-session"), "start", *(options or ("--nested",)),
                          "--owner", str(os.getpid())], check=True, capture_output=True, text=True).stdout
    return dict(line.split("=", 1) for line in out.splitlines() if "=" in line)


def read_state(path):
    try:
        with open(path, "rb") as f:
            return json.loads(f.read())
    except (OSError, ValueError):
        return {}


def wait_until(predicate, timeout, step=0.0005):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(step)
    return False


def percentile(values, p):
    ordered = sorted(values)
    rank = p / 100 * (len(ordered) - 1)
    low = int(rank)
    high = min(low + 1, len(ordered) - 1)
    return ordered[low] + (ordered[high] - ordered[low]) * (rank - low)


def kernel_tree(root):
    """A kernel input tree with one USB mouse, event0; returns the path of its FIFO."""
    device = "sys/devices/pci0000:00/usb1/1-1/1-1:1.0/input/input0"
    os.makedirs(os.path.join(root, device, "event0"))
    os.symlink("..", os.path.join(root, device, "event0", "device"))
    # A mouse with a keyboard's letters (the kernel's bitmap of its keys, most significant word
    # first), so the overlay takes the kernel for the authority.
    keys = [28, 30, 44, 0x110]  # KEY_ENTER, KEY_A, KEY_Z, BTN_LEFT
    words = [0] * 5
    for k in keys:
        words[k // 64] |= 1 << (k % 64)
    os.makedirs(os.path.join(root, device, "capabilities"))
    with open(os.path.join(root, device, "capabilities", "key"), "w") as f:
        f.write(" ".join("%x" % w for w in reversed(words)) + "\n")
    os.makedirs(os.path.join(root, "sys/class/input"))
    os.symlink("../../" + device[len("sys/"):] + "/event0", os.path.join(root, "sys/class/input/event0"))
    os.makedirs(os.path.join(root, "dev/input"))
    fifo = os.path.join(root, "dev/input/event0")
    os.mkfifo(fifo)
    return fifo


def input_event(kind, code, value):
    # struct input_event on a 64-bit machine: seconds, microseconds, type, code, value.
    return struct.pack("llHHi", 0, 0, kind, code, value)


EV_SYN, EV_REL, REL_X, REL_Y = 0, 2, 0, 1


def xtest_library():
    """libX11 and libXtst through ctypes, typed for opening a display and posting relative moves."""
    x11 = ctypes.CDLL("libX11.so.6")
    xtst = ctypes.CDLL("libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    xtst.XTestFakeRelativeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
    return x11, xtst


def open_kernel_device(fifo, who):
    """The tree's device opened for writing, once the overlay holds it open for reading."""
    for _ in range(2000):
        try:
            return os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
        except OSError:
            time.sleep(0.001)
    sys.exit(f"{who}: the overlay never opened the kernel device")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.environ.get("WP_BUILD_DIR", os.path.join(HERE, "build")))
    parser.add_argument("--events", type=int, default=50)
    parser.add_argument("--kernel", action="store_true", help="input from a kernel device tree")
    args = parser.parse_args()
    program = os.path.join(args.build, "bin", "watchpane")
    if not os.access(program, os.X_OK):
        sys.exit(f"takeover_latency: no {program} (build first, or pass --build DIR)")

    session = session_start()
    work = tempfile.mkdtemp(prefix="wp-takeover-")
    state_path = os.path.join(work, "state.json")
    initial = {"state": "active", "step": "Working", "idle_settle_sec": 0.15, "hold_countdown_sec": 1}
    with open(state_path, "w") as f:
        json.dump(initial, f)
    # Without --kernel the tree has no devices, so the X signal decides whatever this machine has.
    tree = os.path.join(work, "input")
    os.makedirs(tree)
    fifo = kernel_tree(tree) if args.kernel else None
    env = dict(os.environ, DISPLAY=session["DISPLAY"], WATCHPANE_INPUT_ROOT=tree)
    overlay = subprocess.Popen([program, "overlay", state_path, str(os.getpid())], env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        overlay.stdout.readline()  # the readiness line
        time.sleep(0.5)

        x11, xtst = xtest_library()
        outer = x11.XOpenDisplay(session["OUTER_DISPLAY"].encode())
        if not outer:
            sys.exit("takeover_latency: cannot open the outer display")
        device = None
        if fifo:
            # Opens once the overlay holds the device open.
            if not wait_until(lambda: os.path.exists(fifo), 2):
                sys.exit("takeover_latency: no device")
            device = open_kernel_device(fifo, "takeover_latency")

        samples = []
        for i in range(args.events):
            step = 40 if i % 2 == 0 else -40
            if device is not None:
                started = time.monotonic()
                os.write(device, input_event(EV_REL, REL_X, step) + input_event(EV_REL, REL_Y, step) +
                         input_event(EV_SYN, 0, 0))
            else:
                xtst.XTestFakeRelativeMotionEvent(outer, step, step, 0)
                started = time.monotonic()
                x11.XFlush(outer)
            if not wait_until(lambda: read_state(state_path).get("state") == "paused", 2):
                sys.exit(f"takeover_latency: move {i + 1} did not pause the run")
            samples.append(time.monotonic() - started)
            # Let the hold count down and resume before the next move.
            if not wait_until(lambda: read_state(state_path).get("state") == "active", 5, 0.005):
                sys.exit(f"takeover_latency: hold {i + 1} did not resume")
            time.sleep(0.1)

        ms = [s * 1000 for s in samples]
        source = "kernel-device" if device is not None else "hardware-like"
        print(f"takeover latency over {len(ms)} {source} moves: median {statistics.median(ms):.1f} ms, "
              f"95th percentile {percentile(ms, 95):.1f} ms, max {max(ms):.1f} ms")
    finally:
        overlay.terminate()
        overlay.wait(timeout=5)
        subprocess.run([os.path.join(HERE, "scripts", "desktop-session"), "stop", session["SESSION_DIR"]],
                       capture_output=True)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
