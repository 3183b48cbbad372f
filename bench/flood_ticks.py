#!/usr/bin/python3
"""The overlay under a flood of synthetic motion from the agent's display: how far apart its
ticks come, and how soon the person's move pauses the agent during the flood.

Ticks are seen from outside: each tick opens the state file when it changed, which an inotify
watch on its folder reports; a thread here touches the file (its modification time only) every
few milliseconds, so every tick opens it. The overlay's writes rename a new file into place,
which tells the pause. The
script reads the file only between the moves, and drops the opens of its own reads. The flood is XTEST relative motion on the overlay's own (inner) display at the
given rate, from a separate process. The person's moves come from the outer display (X mode) or
from a kernel device tree's physical mouse (--kernel). Prints the largest and the 99th-percentile
tick gap over the whole run, the flood rate reached, and the pause latency per move.

    bench/flood_ticks.py [--build DIR] [--rate N] [--moves N] [--kernel]
"""
import argparse
import ctypes
import ctypes.util
import os
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import takeover_latency as tl  # noqa: E402  the session, state and tree helpers

IN_OPEN = 0x20
IN_MOVED_TO = 0x80
IN_NONBLOCK = 0o4000


def flood(display, rate, seconds_file):
    """Runs in the child: XTEST motion at rate per second until killed; writes how many it sent."""
    x11, xtst = tl.xtest_library()
    d = x11.XOpenDisplay(display.encode())
    fake = xtst.XTestFakeRelativeMotionEvent
    start = time.monotonic()
    sent = 0
    sign = 3
    while True:
        due = int((time.monotonic() - start) * rate)
        while sent < due:
            fake(d, sign, 0, 0)
            sign = -sign
            sent += 1
        x11.XFlush(d)
        # Renamed into place: a reader never sees the file empty between truncation and write.
        with open(seconds_file + ".tmp", "w") as f:
            f.write(f"{sent} {time.monotonic() - start}")
        os.replace(seconds_file + ".tmp", seconds_file)
        time.sleep(0.001)


class TickWatch:
    def __init__(self, folder, name):
        self.libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
        self.fd = self.libc.inotify_init1(IN_NONBLOCK)
        self.libc.inotify_add_watch(self.fd, folder.encode(), IN_OPEN | IN_MOVED_TO)
        self.name = name.encode()
        self.opens = []
        self.writes = []
        self.own = []  # (start, end) of this script's own reads
        self.stop = False
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.stop:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                time.sleep(0.001)
                continue
            now = time.monotonic()
            off = 0
            while off < len(data):
                _wd, mask, _cookie, length = struct.unpack_from("iIII", data, off)
                name = data[off + 16:off + 16 + length].rstrip(b"\0")
                if name == self.name:
                    (self.writes if mask & IN_MOVED_TO else self.opens).append(now)
                off += 16 + length

    def read_state(self, path):
        start = time.monotonic()
        state = tl.read_state(path)
        self.own.append((start, time.monotonic() + 0.002))
        return state

    def touch_until_stopped(self, path):
        while not self.stop:
            try:
                os.utime(path)
            except OSError:
                pass  # between the overlay's unlink and rename
            time.sleep(0.005)

    def gaps(self):
        ticks = [t for t in self.opens if not any(a <= t <= b for a, b in self.own)]
        return [b - a for a, b in zip(ticks, ticks[1:])]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.environ.get("WP_BUILD_DIR", os.path.join(tl.HERE, "build")))
    parser.add_argument("--rate", type=int, default=50000)
    parser.add_argument("--moves", type=int, default=10)
    parser.add_argument("--kernel", action="store_true")
    parser.add_argument("--flood-child", nargs=3, help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.flood_child:
        flood(args.flood_child[0], int(args.flood_child[1]), args.flood_child[2])
        return
    program = os.path.join(args.build, "bin", "watchpane")
    if not os.access(program, os.X_OK):
        sys.exit(f"flood_ticks: no {program} (build first, or pass --build DIR)")

    session = tl.session_start()
    work = tempfile.mkdtemp(prefix="wp-flood-")
    state_path = os.path.join(work, "state.json")
    with open(state_path, "w") as f:
        f.write('{"state":"active","idle_settle_sec":0.15,"hold_countdown_sec":1}')
    tree = os.path.join(work, "input")
    os.makedirs(tree)
    fifo = tl.kernel_tree(tree) if args.kernel else None
    env = dict(os.environ, DISPLAY=session["DISPLAY"], WATCHPANE_INPUT_ROOT=tree)
    overlay = subprocess.Popen([program, "overlay", state_path, str(os.getpid())], env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    flooder = None
    try:
        overlay.stdout.readline()
        time.sleep(0.5)
        device = None
        if fifo:
            device = tl.open_kernel_device(fifo, "flood_ticks")
        x11, xtst = tl.xtest_library()
        outer = x11.XOpenDisplay(session["OUTER_DISPLAY"].encode())

        watch = TickWatch(work, "state.json")
        threading.Thread(target=watch.touch_until_stopped, args=(state_path,), daemon=True).start()
        count_file = os.path.join(work, "sent")
        flooder = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--flood-child", session["DISPLAY"],
                                    str(args.rate), count_file])
        time.sleep(1.0)
        latencies = []
        for i in range(args.moves):
            step = 40 if i % 2 == 0 else -40
            started = time.monotonic()
            if device is not None:
                os.write(device, tl.input_event(tl.EV_REL, tl.REL_X, step) +
                         tl.input_event(tl.EV_REL, tl.REL_Y, step) + tl.input_event(tl.EV_SYN, 0, 0))
            else:
                xtst.XTestFakeRelativeMotionEvent(outer, step, step, 0)
                x11.XFlush(outer)
            writes = len(watch.writes)
            if tl.wait_until(lambda: len(watch.writes) > writes, 5):
                latencies.append(watch.writes[writes] - started)
            else:
                latencies.append(float("inf"))
            # Settle 0.15 s and a 1 s countdown, then the resume.
            time.sleep(1.4)
            tl.wait_until(lambda: watch.read_state(state_path).get("state") == "active", 8, 0.05)
            time.sleep(0.1)
        with open(count_file) as f:
            sent, seconds = f.read().split()
        watch.stop = True
        gaps = sorted(watch.gaps())
        mode = "kernel devices" if device is not None else "X devices"
        print(f"{mode}: flood {int(sent) / float(seconds):.0f} events/s for {float(seconds):.1f} s; "
              f"{len(watch.opens)} ticks; largest gap {gaps[-1] * 1000:.1f} ms, "
              f"99th percentile {tl.percentile(gaps, 99) * 1000:.1f} ms")
        ms = [x * 1000 for x in latencies]
        print(f"  pause after the person's move: median {sorted(ms)[len(ms) // 2]:.1f} ms, max {max(ms):.1f} ms "
              f"({sum(1 for x in ms if x == float('inf'))} of {len(ms)} never paused)")
    finally:
        if flooder:
            flooder.kill()
            flooder.wait()
        overlay.terminate()
        overlay.wait(timeout=5)
        subprocess.run([os.path.join(tl.HERE, "scripts", "desktop-session"), "stop", session["SESSION_DIR"]],
                       capture_output=True)
        import shutil
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
