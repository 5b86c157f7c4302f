#!/usr/bin/env python3
"""The performance scripts of tools/perf run with stand-in programs (they log how they were called
and print what the real ones print): where they find the shared test images, what they pass on,
and in which order desktop-speed runs its two sides.

usage: perf_scripts_test.py TOOLS_PERF_DIR"""
import os
import stat
import subprocess
import sys
import tempfile
import unittest

PERF = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
GAMES = ("bitmap-sprite-movement", "matrix", "raycasting_example_4")


class PerfScripts(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.shared = os.path.join(self.dir, "shared")
        self.log = os.path.join(self.dir, "calls.log")
        os.makedirs(os.path.join(self.shared, "testroms", "homebrew"))
        for name in ("a.nds",) + tuple("homebrew/%s.nds" % g for g in GAMES):
            open(os.path.join(self.shared, "testroms", name), "wb").close()

    def tearDown(self):
        self.tmp.cleanup()

    def stand_in(self, name, body):
        path = os.path.join(self.dir, name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\necho \"%s $*\" >>%s\n%s\n" % (name, self.log, body))
        os.chmod(path, os.stat(path).st_mode | stat.S_IEXEC)
        return path

    def run_tool(self, tool, *args):
        # A display of its own: the desktop scripts then start no X server.
        env = dict(os.environ, VL_SHARED_DIR=self.shared, DISPLAY=":vl-perf-test")
        r = subprocess.run([os.path.join(PERF, tool), *args], env=env, capture_output=True, text=True,
                           timeout=120)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        return r.stdout

    def calls(self):
        with open(self.log) as f:
            return [line.split() for line in f]

    def test_frame_hashes_takes_the_images_of_vl_shared_dir(self):
        runner = self.stand_in("runner", "echo screens-hash: 00aa; echo ram-hash: 00bb")
        out = self.run_tool("frame-hashes", "--runner", runner, "--frames", "5", "--jobs", "1")
        names = sorted(["a.nds"] + [g + ".nds" for g in GAMES])
        # The raycasting scene also runs with a script that turns edge marking on and off.
        expected = ["%s timing=%d keys=no 00aa 00bb " % (n, t) for n in names for t in (0, 1)]
        expected += ["raycasting_example_4.nds timing=%d keys=no edges=toggled 00aa 00bb " % t for t in (0, 1)]
        self.assertEqual(sorted(out.splitlines()), sorted(expected))
        scripted = 0
        for call in self.calls():
            self.assertTrue(call[-1].startswith(os.path.join(self.shared, "testroms") + "/"), call)
            if "--lua" in call:
                scripted += 1
                self.assertTrue(call[-1].endswith("raycasting_example_4.nds"), call)
        self.assertEqual(scripted, 2)

    def test_desktop_cpu_finds_the_shared_games_and_passes_jit_enable(self):
        exe = self.stand_in("desktop", "echo 'fps: 60.0'")
        out = self.run_tool("desktop-cpu", "--exe", exe, "--frames", "30", "--jit-enable")
        calls = self.calls()
        self.assertEqual([c[1] for c in calls],
                         [os.path.join(self.shared, "testroms", "homebrew", g + ".nds")
                          for g in ("bitmap-sprite-movement", "raycasting_example_4")])
        for c in calls:
            self.assertIn("--jit-enable", c)
        self.assertIn("60.0", out)
        self.run_tool("desktop-cpu", "--exe", exe, "--frames", "30", "a.nds")
        self.assertNotIn("--jit-enable", self.calls()[-1])

    def test_desktop_cpu_paused_reads_the_cpu_once_the_game_has_paused(self):
        exe = self.stand_in("desktop", "echo 'Emulation paused'; exec sleep 30")
        out = self.run_tool("desktop-cpu", "--exe", exe, "--paused", "0.5", "a.nds")
        self.assertEqual(self.calls(), [["desktop", "a.nds"]])
        row = [line.split() for line in out.splitlines() if line.startswith("a.nds")]
        self.assertEqual(len(row), 1, out)
        self.assertEqual(row[0][-1], "paused", out)
        # A program asleep uses next to nothing of a core.
        self.assertLess(float(row[0][2]), 0.5, out)

    def test_desktop_speed_times_the_sides_in_turn_and_reports_medians(self):
        # The runner takes a time in proportion to its frames; the desktop prints its rate.
        runner = self.stand_in("runner", "sleep $(echo \"$3\" | awk '{print $1 / 4000}')")
        exe = self.stand_in("desktop", "echo 'fps: 100.0'")
        game = os.path.join(self.shared, "testroms", "a.nds")
        # The runner's two runs (300 and 4300 frames) take a second apart: far more than a loaded
        # machine adds to starting either, so every round gives the runner a rate.
        out = self.run_tool("desktop-speed", "--exe", exe, "--runner", runner, "--frames", "4300", "--runs", "4",
                            game)
        sides = [c[0] for c in self.calls()]
        # Each round: the runner's two runs and one desktop run, the first side alternating.
        round_a = ["runner", "runner", "desktop"]
        round_b = ["desktop", "runner", "runner"]
        self.assertEqual(sides, round_a + round_b + round_a + round_b)
        for c in self.calls():
            self.assertEqual(c[1], game)
        row = [line for line in out.splitlines() if line.startswith("a.nds")]
        self.assertEqual(len(row), 1, out)
        fields = row[0].split()
        self.assertEqual(fields[2], "100.0", out)
        self.assertEqual(fields[-1], "4", "every round a pair: " + out)
        # About 4000 frames a second: the ratio 100/4000 within a wide margin for a loaded machine.
        self.assertLess(float(fields[3]), 0.2, out)
        low, high = (float(x) for x in fields[4].split("-"))
        self.assertLessEqual(low, float(fields[3]))
        self.assertGreaterEqual(high, float(fields[3]))


if __name__ == "__main__":
    unittest.main()
