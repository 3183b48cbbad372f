#!/usr/bin/env python3
"""The include checker on small source trees: what it lets through and what it refuses."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECKER = pathlib.Path(__file__).with_name("check_layers.py")


def run_checker(files: dict) -> subprocess.CompletedProcess:
    """Writes files (path -> text) into a fresh tree and runs the checker on it."""
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        for path, text in files.items():
            (root / path).parent.mkdir(parents=True, exist_ok=True)
            (root / path).write_text(text)
        return subprocess.run([sys.executable, str(CHECKER), str(root)], capture_output=True, text=True,
                              timeout=60)


def including(*targets: str) -> str:
    return "".join(f'#include "{t}"\n' for t in targets)


# A tree shaped like the project's, every include along the order.
SOUND_TREE = {
    "platform/panel.h": "",
    "platform/linux/files.h": including("platform/panel.h"),
    "common/json.h": "",
    "watchpane/main.cpp": including("watchpane/core/entry.h", "platform/session/linux_platform.h"),
    "watchpane/core/entry.h": "",
    "watchpane/core/overlay_loop.cpp": including("watchpane/core/entry.h", "watchpane/display/prompt.h",
                                                 "watchpane/focus/focus_modes.h", "watchpane/input/person_input.h",
                                                 "watchpane/files/file_watch.h", "common/json.h",
                                                 "platform/panel.h"),
    "watchpane/display/prompt.h": including("watchpane/input/person_input.h", "watchpane/files/file_watch.h"),
    "watchpane/focus/focus_modes.h": including("platform/panel.h"),
    "watchpane/input/person_input.h": including("platform/panel.h", "common/json.h"),
    "watchpane/files/file_watch.h": including("platform/panel.h"),
    "rowpeek/main.cpp": including("platform/session/linux_platform.h", "common/json.h"),
}


class CheckLayersTest(unittest.TestCase):
    def test_a_tree_along_the_order_passes(self):
        result = run_checker(SOUND_TREE)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")

    def test_includes_against_the_order_are_refused_and_named(self):
        cases = [
            # A lower part of watchpane reaching back up.
            ("watchpane/display/prompt.cpp", "watchpane/core/state_file.h"),
            ("watchpane/display/mark_file_reader.h", "watchpane/core/file_watch.h"),
            ("watchpane/input/human_input_monitor.cpp", "watchpane/core/process_state.h"),
            ("watchpane/focus/focus_restore.cpp", "watchpane/core/process_state.h"),
            ("watchpane/files/file_watch.cpp", "watchpane/core/overlay_state.h"),
            # Siblings that stand apart, and the verdict's side reaching the display.
            ("watchpane/focus/focus_snapshot.cpp", "watchpane/input/person_input.h"),
            ("watchpane/input/remote_control.cpp", "watchpane/display/person_button.h"),
            ("watchpane/files/file_watch.cpp", "watchpane/input/person_input.h"),
            # One program's code in the other.
            ("rowpeek/tree_walk.cpp", "watchpane/core/entry.h"),
            ("watchpane/core/entry.cpp", "rowpeek/tree_walk.h"),
            # A backend seen above the platform layer, and a room below reaching up.
            ("watchpane/display/prompt.cpp", "platform/x11/x11_panel.h"),
            ("platform/linux/files.cpp", "platform/x11/x11_panel.h"),
        ]
        for source, target in cases:
            with self.subTest(source=source, target=target):
                result = run_checker({**SOUND_TREE, source: including(target)})
                self.assertEqual(result.returncode, 1)
                self.assertIn(f"{source}: includes {target}", result.stderr)

    def test_a_watchpane_folder_outside_the_order_is_refused(self):
        result = run_checker({**SOUND_TREE, "watchpane/extras/extra.h": including("platform/panel.h")})
        self.assertEqual(result.returncode, 1)
        self.assertIn("watchpane/extras/", result.stderr)

    def test_the_projects_own_tree_passes(self):
        root = CHECKER.parent.parent
        result = subprocess.run([sys.executable, str(CHECKER), str(root)], capture_output=True, text=True,
                                timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main()
