#!/usr/bin/env python3
"""A small controller for `watchpane overlay`, and the reference for writing one (Python 3,
standard library only). The package installs it as the module `watchpane_controller` where
Python finds it. Import it for its five functions, or run it to walk through a made-up task so
that every look of the overlay shows once:

    python3 -m watchpane_controller WATCHPANE [--shot-command CMD]   (or: controller.py WATCHPANE)

    import watchpane_controller as controller
    run = controller.start("/usr/bin/watchpane")      # waits for the readiness line
    controller.update(run, step="open_chat", step_index=1, total_steps=3)
    controller.ask(run, "send-1", "Send the message?", yes="Send", back="Not now")
    for line in controller.answers(run, timeout=30): ...
    controller.update(run, state="active", ask=None)  # the prompt stays until ask goes
    controller.stop(run)

The rules it keeps (see "Writing a controller" in watchpane(1)):
- The state file is read, merged and written back whole and atomically, never replaced by an
  object of the controller's own: the overlay keeps keys of its own there.
- While the person holds the run (`paused_by` "human_hold") the controller does not act and
  never writes `state` or `paused_by`: a `state` "active" without "human_hold" cancels the hold.
- The overlay sets `auto_stop_at` when a hold starts and ends; every write outside a hold puts
  the controller's own deadline there (none by default), so a controller that keeps writing is
  never stopped as "timed_out_user_away" by the overlay's 15 s after a hold.
- `ask` is looked at only while `state` is "paused"; the prompt stays after its answer until
  `ask` is removed.
- Standard output is read by a thread of its own that blocks on each line: select() on the pipe
  with a buffered readline can stall on lines already in the buffer.
- Write at least every few seconds (`update(run)` is a heartbeat), or the overlay's silence limit
  ends the run. While a question stands the controller waits for the person: ask() sets
  `waiting_user`, which turns the silence limit off (the controller's lease, `auto_stop_at`,
  still bounds the wait), and the write that takes the question away removes it again.
- `resumed_after_hold` is set by the overlay at each resume and never cleared by it; this module
  leaves it too. A controller that wants to notice the next resume removes it once it has seen
  one (update(run, resumed_after_hold=None)).

With --shot-command, CMD is run with the name of each look appended (active, paused, prompt,
biometric, hold), once that look is on screen.
"""
import argparse
import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HOLD = "human_hold"


class Run:
    """One overlay: its process, its state file, and what it printed."""

    def __init__(self, process, state_path, lease, folder):
        self.process = process
        self.state_path = state_path
        # Seconds the controller gives itself at each write (auto_stop_at); None: no deadline.
        self.lease = lease
        self.ready = None  # "visible" or "fixture" once the readiness line came
        self.asking = False  # ask() set waiting_user, which goes with the question
        self._ready = threading.Event()
        self._answers = queue.Queue()
        self._folder = folder  # made by start(), removed by stop()


def read_state(path):
    """The state file as it is now; an empty object when it is missing or not an object."""
    try:
        with open(path, encoding="utf-8") as f:
            state = json.load(f)
    except (OSError, ValueError):
        return {}
    return state if isinstance(state, dict) else {}


def _new_file_beside(path, state):
    folder = os.path.dirname(os.path.abspath(path))
    with tempfile.NamedTemporaryFile("w", dir=folder, prefix=".state-", delete=False, encoding="utf-8") as f:
        json.dump(state, f, ensure_ascii=False)
    return f.name


def write_state(path, state):
    """Replaces the whole file in one step (a new file beside it, renamed over it), so the
    overlay never reads half of it."""
    os.replace(_new_file_beside(path, state), path)


def held(state):
    """True while the person holds the run: the controller must not act."""
    return state.get("paused_by") == HOLD


def _merge_write(path, change):
    """Reads the file, applies change(state) and writes it back; read again just before the
    rename and redone when the overlay wrote in between, so its write (a hold starting) is
    never lost to ours."""
    for _ in range(20):
        before = read_state(path)
        state = dict(before)
        change(state)
        written = _new_file_beside(path, state)
        if read_state(path) == before:
            os.replace(written, path)
            return state
        os.unlink(written)
    write_state(path, state)
    return state


def _read_output(run):
    # Blocks on each line; the only reader of the pipe.
    for line in run.process.stdout:
        try:
            message = json.loads(line)
        except ValueError:
            continue
        if not isinstance(message, dict):
            continue
        if "overlay_ready" in message:
            run.ready = message["overlay_ready"]
            run._ready.set()
        elif "answer" in message:
            run._answers.put(message)
    run._ready.set()  # the overlay is gone: start() need not wait any longer


def start(watchpane, state_path=None, *, step="starting", lease=None, env=None, ready_timeout=10.0):
    """Starts `watchpane overlay` with a fresh state file and this process's id, and waits for
    its readiness line. Raises RuntimeError (with the overlay ended) when none comes: no
    display, or panels that did not come up visible."""
    folder = None
    if state_path is None:
        folder = tempfile.mkdtemp(prefix="watchpane-")
        state_path = os.path.join(folder, "state.json")
    state = {"state": "active", "step": step}
    if lease:
        state["auto_stop_at"] = time.time() + lease
    write_state(state_path, state)
    process = subprocess.Popen(
        [watchpane, "overlay", state_path, str(os.getpid())],
        stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True, encoding="utf-8", errors="replace",
        env=env,
    )
    run = Run(process, state_path, lease, folder)
    threading.Thread(target=_read_output, args=(run,), daemon=True).start()
    if not run._ready.wait(ready_timeout) or run.ready is None:
        stop(run)
        raise RuntimeError("the overlay did not come up")
    return run


def update(run, **changes):
    """Read, merge, write: sets the keys given (None removes one) and keeps every other key.
    While the person holds the run, `state`, `paused_by` and `auto_stop_at` are left as the
    overlay wrote them; otherwise `auto_stop_at` becomes the controller's own deadline. With no
    changes it is a heartbeat. Returns the state as written: check held() before acting."""

    def change(state):
        own = dict(changes)
        if held(state):
            for key in ("state", "paused_by", "auto_stop_at"):
                own.pop(key, None)
        elif "auto_stop_at" not in own:
            own["auto_stop_at"] = time.time() + run.lease if run.lease else None
        for key, value in own.items():
            if value is None:
                state.pop(key, None)
            else:
                state[key] = value
        # The wait that ask() began ends with the question: once it is gone (or no longer
        # shown, `state` being other than "paused"), the silence limit applies again.
        if run.asking and "waiting_user" not in own and not (state.get("state") == "paused" and state.get("ask")):
            state.pop("waiting_user", None)

    written = _merge_write(run.state_path, change)
    if run.asking and not written.get("waiting_user"):
        run.asking = False
    return written


def ask(run, ask_id, prompt=None, *, yes=None, back=None, mode=None):
    """Puts a question to the person: `state` "paused" and the `ask` in one write, since the
    overlay looks at `ask` only while paused, and `waiting_user`: the controller now waits for
    the person, however long they take to read, so the overlay's silence limit is off until the
    question goes (the next update() without it, or with `state` other than "paused"); the
    controller's lease still bounds the wait, and the overlay still ends with the controller.
    Use a new id for each question; the answer comes from answers(). mode "biometric" shows text
    without buttons."""
    question = {"id": ask_id}
    for key, value in (("prompt", prompt), ("yes", yes), ("back", back), ("mode", mode)):
        if value is not None:
            question[key] = value
    run.asking = True
    return update(run, state="paused", ask=question, waiting_user=True)


def answers(run, timeout=0.0):
    """The answer lines that came since the last call, as objects ({"answer": "yes" or "back",
    "ask": id, "x": .., "y": ..}), waiting up to `timeout` seconds for the first one."""
    out = []
    try:
        out.append(run._answers.get(timeout=timeout) if timeout > 0 else run._answers.get_nowait())
        while True:
            out.append(run._answers.get_nowait())
    except queue.Empty:
        pass
    return out


def stop(run, timeout=5.0):
    """Ends the run: `state` "done" (even over a hold), then waits for the overlay to exit,
    ending it when it does not, and removes the folder start() made for the state file (call it
    also when the overlay has ended by itself). Returns its exit status (0 for an orderly end)."""
    if run.process.poll() is None:
        _merge_write(run.state_path, lambda state: state.update(state="done"))
        try:
            run.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            run.process.terminate()
            run.process.wait()
    if run._folder is not None:
        shutil.rmtree(run._folder, ignore_errors=True)
        run._folder = None
    return run.process.returncode


def point_at(x, y):
    """Tells the overlay where the agent acted, in screen points from the top left. The mark file
    is ~/Library/Caches/KOVA/ui_action/last_mark on every desktop: the overlay reads it there."""
    folder = os.path.join(os.path.expanduser("~"), "Library", "Caches", "KOVA", "ui_action")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "last_mark"), "w", encoding="utf-8") as f:
        f.write(f"{x},{y}")


def wait_until(run, test, timeout, heartbeat=1.0):
    """Polls the file until test(state) holds, writing a heartbeat now and then; None when the
    time runs out."""
    deadline = time.monotonic() + timeout
    last_write = time.monotonic()
    while time.monotonic() < deadline:
        state = read_state(run.state_path)
        if test(state):
            return state
        if time.monotonic() - last_write > heartbeat:
            update(run)
            last_write = time.monotonic()
        time.sleep(0.05)
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("watchpane")
    parser.add_argument("--shot-command")
    parser.add_argument("--answer-timeout", type=float, default=3, help="seconds to wait for the person's answer")
    args = parser.parse_args()

    def look(name, settle=0.6):
        time.sleep(settle)  # a few ticks, so the look is drawn
        print(f"look: {name}", file=sys.stderr)
        if args.shot_command:
            subprocess.run(args.shot_command.split() + [name], check=False)

    try:
        run = start(args.watchpane)
    except RuntimeError as e:
        raise SystemExit(str(e))

    # Working: the step line counts steps; the marker shows where the agent clicked.
    update(run, state="active", step="open_chat", step_index=1, total_steps=4)
    point_at(640, 360)
    look("active")

    # A pause without a question: the person may close the run.
    update(run, state="paused", step="waiting for the page", step_index=2)
    look("paused")

    # A question with two buttons; the answer comes as a line on the overlay's output.
    ask(run, "send-1", "Send the message to Alex?", yes="Send", back="Not now")
    look("prompt")
    # Only the person's own click answers; a click another program synthesises is refused.
    got = answers(run, timeout=args.answer_timeout)
    if not got:
        print(f"no answer within {args.answer_timeout:g} s: nobody clicked", file=sys.stderr)
    for line in got:
        print(f"the person answered {line['answer']!r} to {line['ask']!r}", file=sys.stderr)

    # A confirmation that happens elsewhere: text only, clicks go through.
    ask(run, "touch-1", mode="biometric")
    look("biometric")

    # Back to work, the prompt gone; then a touch of the machine (simulated here) hands
    # control to the person until the countdown ends.
    update(run, state="active", ask=None, step="type the reply", step_index=3)
    time.sleep(0.5)
    seq = read_state(run.state_path).get("simulated_touch_seq", 0) + 1
    update(run, simulated_touch_seq=seq, hold_countdown_sec=5)
    wait_until(run, lambda s: isinstance(s.get("countdown_remaining"), int) and s["countdown_remaining"] >= 1,
               timeout=5)
    look("hold", settle=0.3)
    wait_until(run, lambda s: s.get("state") == "active" and s.get("resumed_after_hold"), timeout=10)

    # The last step, then done: the overlay exits within a tick.
    update(run, step="send", step_index=4)
    point_at(900, 520)
    time.sleep(0.5)
    print(f"overlay exited with {stop(run)}", file=sys.stderr)


if __name__ == "__main__":
    main()
