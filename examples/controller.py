#!/usr/bin/env python3
"""A small controller for `watchpane overlay`: walks through a made-up task so that every look
of the overlay shows once. It is the reference for writing a controller (standard library only).

    controller.py WATCHPANE [--shot-command CMD]

The controller starts the overlay as its child with a state file and its own process id, waits
for the readiness line, and from then on talks to it only through the state file (which it
rewrites whole and atomically), the mark file (where it last pointed) and the answer lines on
the overlay's standard output. When it ends, it writes state "done"; if it dies, the overlay
notices and ends by itself.

With --shot-command, CMD is run with the name of each look appended (active, paused, prompt,
biometric, hold), once that look is on screen.
"""
import argparse
import json
import os
import queue
import subprocess
import sys
import tempfile
import threading
import time


class Overlay:
    def __init__(self, watchpane, state_path):
        self.state_path = state_path
        self.write({"state": "active", "step": "starting"})
        self.process = subprocess.Popen(
            [watchpane, "overlay", state_path, str(os.getpid())], stdout=subprocess.PIPE, text=True
        )
        self.lines = queue.Queue()
        threading.Thread(target=self._read_output, daemon=True).start()
        ready = self.next_line(timeout=10)
        if ready is None or ready.get("overlay_ready") not in ("visible", "fixture"):
            raise SystemExit("the overlay did not come up")

    def _read_output(self):
        for line in self.process.stdout:
            self.lines.put(json.loads(line))

    def next_line(self, timeout):
        try:
            return self.lines.get(timeout=timeout)
        except queue.Empty:
            return None

    def read(self):
        """The state file as it is now: the overlay writes into it too (holds, countdown)."""
        try:
            with open(self.state_path, encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def write(self, state):
        """Replaces the whole file at once, so the overlay never reads half of it."""
        folder = os.path.dirname(self.state_path)
        with tempfile.NamedTemporaryFile("w", dir=folder, delete=False, encoding="utf-8") as f:
            json.dump(state, f)
        os.replace(f.name, self.state_path)

    def update(self, **changes):
        state = self.read()
        for key, value in changes.items():
            if value is None:
                state.pop(key, None)
            else:
                state[key] = value
        self.write(state)
        return state

    def wait_until(self, test, timeout, heartbeat=1.0):
        """Polls the file until test(state) holds; rewrites it now and then, since a silent
        controller counts as stuck after 15 s."""
        deadline = time.monotonic() + timeout
        last_write = time.monotonic()
        while time.monotonic() < deadline:
            state = self.read()
            if test(state):
                return state
            if time.monotonic() - last_write > heartbeat and not state.get("paused_by") == "human_hold":
                self.write(state)
                last_write = time.monotonic()
            time.sleep(0.05)
        return None

    def finish(self):
        self.update(state="done")
        self.process.wait(timeout=5)


def point_at(x, y):
    """Tells the overlay where the agent acted, in screen points from the top left."""
    folder = os.path.join(os.path.expanduser("~"), "Library", "Caches", "KOVA", "ui_action")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "last_mark"), "w", encoding="utf-8") as f:
        f.write(f"{x},{y}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("watchpane")
    parser.add_argument("--shot-command")
    args = parser.parse_args()

    def look(name, settle=0.6):
        time.sleep(settle)  # a few ticks, so the look is drawn
        print(f"look: {name}", file=sys.stderr)
        if args.shot_command:
            subprocess.run(args.shot_command.split() + [name], check=False)

    with tempfile.TemporaryDirectory() as folder:
        overlay = Overlay(args.watchpane, os.path.join(folder, "state.json"))

        # Working: the step line counts steps; the marker shows where the agent clicked.
        overlay.update(state="active", step="open_chat", step_index=1, total_steps=4)
        point_at(640, 360)
        look("active")

        # A pause without a question: the person may close the run.
        overlay.update(state="paused", step="waiting for the page", step_index=2)
        look("paused")

        # A question with two buttons; the answer comes as a line on the overlay's output.
        overlay.update(ask={"id": "send-1", "prompt": "Send the message to Alex?", "yes": "Send", "back": "Not now"})
        look("prompt")
        # Only the person's own click answers; a click another program synthesises is refused.
        answer = overlay.next_line(timeout=3)
        if answer is None:
            print("no answer within 3 s: nobody clicked", file=sys.stderr)
        else:
            print(f"the person answered {answer['answer']!r} to {answer['ask']!r}", file=sys.stderr)

        # A confirmation that happens elsewhere: text only, clicks go through.
        overlay.update(ask={"id": "touch-1", "mode": "biometric"})
        look("biometric")

        # Back to work; then a touch of the machine (simulated here) hands control to the person.
        overlay.update(state="active", ask=None, step="type the reply", step_index=3)
        time.sleep(0.5)
        seq = overlay.read().get("simulated_touch_seq", 0) + 1
        overlay.update(simulated_touch_seq=seq, hold_countdown_sec=5)
        # The controller obeys `state`: it stops acting while paused by the person.
        overlay.wait_until(lambda s: isinstance(s.get("countdown_remaining"), int)
                           and s["countdown_remaining"] >= 1, timeout=5)
        look("hold", settle=0.3)
        overlay.wait_until(lambda s: s.get("state") == "active" and s.get("resumed_after_hold"), timeout=10)

        # The last step, then done: the overlay exits within a tick.
        overlay.update(step="send", step_index=4, auto_stop_at=None)
        point_at(900, 520)
        time.sleep(0.5)
        overlay.finish()
        print(f"overlay exited with {overlay.process.returncode}", file=sys.stderr)


if __name__ == "__main__":
    main()
