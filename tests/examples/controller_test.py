"""examples/controller.py as a module, driving the real overlay on a headless nested desktop:
the state file read, merged and written, a hold never written over, the controller's own
deadline after a hold, a question answered by a click that counts, a question that keeps the
run while the person reads, and the output lines read in bursts."""
import os
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE = os.environ.get("WP_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "examples"))
import controller  # noqa: E402

WATCHPANE = os.environ.get("WATCHPANE", os.path.join(SOURCE, "build", "bin", "watchpane"))
# The centre of the prompt's first button on a 1440 x 900 screen, in X pixels.
FIRST_BUTTON = (480 + 20 + 105, 10 + 96 - 12 - 16)


def wait_for(test, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = test()
        if value:
            return value
        time.sleep(0.05)
    return None


class Desktop:
    """A nested headless desktop from scripts/desktop-session: clicks made on the outer display
    reach the inner one from devices that look like the hardware's."""

    def __init__(self):
        out = subprocess.run([os.path.join(SOURCE, "scripts", "desktop-session"), "start", "--nested",
                              "--owner", str(os.getpid())], capture_output=True, text=True, check=True).stdout
        self.values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)

    def stop(self):
        subprocess.run([os.path.join(SOURCE, "scripts", "desktop-session"), "stop", self.values["SESSION_DIR"]],
                       check=False)

    def click(self, x, y):
        env = dict(os.environ, DISPLAY=self.values["OUTER_DISPLAY"])
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=env, check=True)


class ControllerOnTheOverlay(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()

    def setUp(self):
        self.home = tempfile.mkdtemp()
        self.devices = tempfile.mkdtemp()  # no kernel devices: X tells the person's input
        self.env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "WATCHPANE_SCALE", "GDK_SCALE")}
        # The desktop's own folders and buses; a home of the test's own for the mark file.
        self.env.update({k: v for k, v in self.desktop.values.items()
                         if k in ("DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                  "XDG_CACHE_HOME", "XDG_STATE_HOME", "TMPDIR")})
        self.env.update(DISPLAY=self.desktop.values["DISPLAY"], HOME=self.home, WATCHPANE_INPUT_ROOT=self.devices,
                        KOVA_OVERLAY_MAX_SILENCE_SEC="60")
        self.run_ = None

    def tearDown(self):
        # Also after the overlay ended by itself: stop() removes the folder start() made.
        if self.run_ is not None:
            controller.stop(self.run_)
        for folder in (self.home, self.devices):
            subprocess.run(["rm", "-rf", folder], check=False)

    def start(self, **kwargs):
        self.run_ = controller.start(WATCHPANE, env=self.env, **kwargs)
        return self.run_

    def test_start_waits_for_readiness_and_stop_ends_the_run_with_done(self):
        run = self.start()
        self.assertEqual(run.ready, "visible")
        folder = os.path.dirname(run.state_path)
        self.assertEqual(controller.stop(run), 0)
        self.assertFalse(os.path.exists(folder), "the folder start() made is left behind")

    def test_start_without_a_display_raises_at_once(self):
        self.env.pop("DISPLAY")
        began = time.monotonic()
        with self.assertRaises(RuntimeError):
            self.start()
        self.assertLess(time.monotonic() - began, 5)

    def test_update_merges_into_the_file_and_keeps_other_keys(self):
        run = self.start()
        controller.write_state(run.state_path, dict(controller.read_state(run.state_path), note="kept"))
        controller.update(run, step="open_chat", step_index=1, total_steps=3)
        controller.update(run, total_steps=None)
        state = controller.read_state(run.state_path)
        self.assertEqual(state.get("note"), "kept")
        self.assertEqual(state.get("step"), "open_chat")
        self.assertNotIn("total_steps", state)
        self.assertEqual([f for f in os.listdir(os.path.dirname(run.state_path)) if f != "state.json"], [],
                         "a temporary file is left beside the state file")

    def test_a_hold_is_never_written_over_and_its_deadline_is_replaced_after(self):
        run = self.start(lease=120)
        controller.update(run, hold_countdown_sec=1, idle_settle_sec=0.15, simulated_touch_seq=1)
        self.assertTrue(wait_for(lambda: controller.held(controller.read_state(run.state_path)), 3), "no hold")
        # The controller tries to take the run back in the middle of the hold: only its step lands.
        written = controller.update(run, state="active", step="typing")
        self.assertTrue(controller.held(written))
        state = controller.read_state(run.state_path)
        self.assertEqual((state.get("state"), state.get("paused_by"), state.get("step")), ("paused", "human_hold", "typing"))
        resumed = wait_for(lambda: (lambda s: s if s.get("resumed_after_hold") and not controller.held(s) else None)(
            controller.read_state(run.state_path)), 5)
        self.assertTrue(resumed, "the hold did not end")
        # The overlay's own deadline, 15 s ahead, gives way to the controller's lease.
        self.assertLess(resumed["auto_stop_at"], time.time() + 16)
        controller.update(run, step="next")
        self.assertGreater(controller.read_state(run.state_path)["auto_stop_at"], time.time() + 100)
        run.lease = None
        controller.update(run)
        self.assertNotIn("auto_stop_at", controller.read_state(run.state_path))
        self.assertIsNone(run.process.poll())

    def test_a_question_is_answered_by_the_persons_click_and_stays_until_ask_goes(self):
        run = self.start()
        state = controller.ask(run, "a1", "Send the message?")
        self.assertEqual((state["state"], state["ask"]), ("paused", {"id": "a1", "prompt": "Send the message?"}))
        time.sleep(0.5)
        self.desktop.click(*FIRST_BUTTON)
        got = controller.answers(run, timeout=3)
        self.assertEqual([(a["answer"], a["ask"]) for a in got], [("yes", "a1")])
        self.assertEqual(controller.answers(run), [])
        controller.update(run, state="active", ask=None)
        self.assertNotIn("ask", controller.read_state(run.state_path))

    def test_a_question_keeps_the_run_while_the_person_reads_and_the_silence_limit_returns_after(self):
        # A short limit, in fractions of a second: the question stands more than twice as long
        # with no write at all.
        self.env["KOVA_OVERLAY_MAX_SILENCE_SEC"] = "2.5"
        run = self.start()
        state = controller.ask(run, "q1", "Take your time?")
        self.assertIs(state.get("waiting_user"), True)
        self.assertEqual(controller.answers(run, timeout=6), [])
        self.assertIsNone(run.process.poll(), "the overlay ended while the question stood")
        state = controller.update(run, state="active", ask=None)
        self.assertNotIn("waiting_user", state)
        # Back at work, a controller that falls silent is taken for a stuck one again.
        self.assertTrue(wait_for(lambda: run.process.poll() is not None, 8), "the silence limit did not come back")
        self.assertEqual(run.process.returncode, 0)


STAND_IN = r'''#!/usr/bin/python3
import os, time
os.write(1, b'{"overlay_ready":"fixture"}\n{"answer":"yes","ask":"a","x":1,"y":2}\n'
            b'{"answer":"back","ask":"b","x":3,"y":4}\n')
time.sleep(0.3)
os.write(1, b'not json\n{"answer":"yes","ask":"c","x":5,"y":6}\n')
time.sleep(60)  # never reads the state file
'''


class ControllerOnAStandIn(unittest.TestCase):
    """An overlay stand-in that writes its lines in bursts and never ends by itself."""

    def test_lines_that_come_together_are_all_read_and_stop_ends_an_overlay_that_hangs(self):
        with tempfile.TemporaryDirectory() as folder:
            program = os.path.join(folder, "watchpane")
            with open(program, "w") as f:
                f.write(STAND_IN)
            os.chmod(program, 0o755)
            run = controller.start(program, os.path.join(folder, "state.json"))
            self.assertEqual(run.ready, "fixture")
            got = controller.answers(run, timeout=2)
            got += wait_for(lambda: controller.answers(run), 2) or []
            self.assertEqual([a["ask"] for a in got], ["a", "b", "c"])
            began = time.monotonic()
            self.assertEqual(controller.stop(run, timeout=0.5), -15)
            self.assertLess(time.monotonic() - began, 3)
            self.assertEqual(controller.read_state(run.state_path)["state"], "done")


if __name__ == "__main__":
    unittest.main()
