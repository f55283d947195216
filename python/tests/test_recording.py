"""Recordings: the layout of the command-line tool's, and every lost
sample counted."""

import io
import os
import subprocess
import tempfile
import unittest

import tavolink
from tavolink.recording import LossCounter

from emulator import Emulator
from test_python_api import tavoctl_program


def parse(text):
    """(comment lines before the header, header, rows, comment lines after)."""
    lines = text.splitlines()
    at = next(i for i, l in enumerate(lines) if not l.startswith("#"))
    body = [l for l in lines[at + 1:] if not l.startswith("#")]
    return (lines[:at], lines[at].split(","), [list(map(int, l.split(","))) for l in body],
            [l for l in lines[at + 1:] if l.startswith("#")])


class Recording(unittest.TestCase):
    def test_layout_is_the_tools(self):
        program = tavoctl_program()
        if not os.access(program, os.X_OK):
            self.skipTest("tavoctl is not built (%s)" % program)
        with Emulator() as emulator, tempfile.TemporaryDirectory() as folder:
            ours_file, tool_file = os.path.join(folder, "ours.csv"), os.path.join(folder, "tool.csv")
            with tavolink.Device(emulator.address) as d:
                losses = d.stream(rate_hz=500).record(ours_file, count=50)
            tool = subprocess.run([program, "-d", emulator.address, "stream", "--rate", "500",
                                   "--count", "50", "--output", tool_file],
                                  capture_output=True, text=True, timeout=60)
            self.assertEqual(tool.returncode, 0, tool.stderr)
            with open(ours_file) as f:
                ours = parse(f.read())
            with open(tool_file) as f:
                theirs = parse(f.read())
        self.assertEqual(ours[1], theirs[1])
        self.assertEqual(ours[1], [name for name, _ in tavolink.COLUMNS])
        def keys(comments):
            return [l.split(":")[0] for l in comments[1:]]
        self.assertEqual(keys(ours[0]), keys(theirs[0]))
        self.assertEqual(ours[0][1:6], theirs[0][1:6], "device, serial, firmware, interface, period")
        self.assertIn("# trigger period: 2000 us", ours[0])
        self.assertRegex(dict(l.split(": ", 1) for l in ours[0][1:7])["# start"],
                         r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$")
        self.assertEqual(ours[0][8:], theirs[0][8:], "the columns and their units")
        self.assertEqual(len(ours[2]), 50)
        self.assertTrue(all(len(row) == len(ours[1]) for row in ours[2]))
        self.assertEqual(ours[3], ["# end: %s" % losses.summary()])
        self.assertEqual(ours[3][0].split(":")[0], theirs[3][0].split(":")[0])
        self.assertFalse(losses.lossy())

    def test_dropped_samples_are_counted(self):
        with Emulator("--stream-drop", "7") as emulator, tavolink.Device(emulator.address) as d:
            out = io.StringIO()
            losses = d.stream(rate_hz=1000).record(out, count=120)
        _, _, rows, end = parse(out.getvalue())
        triggers = [row[0] for row in rows]
        gaps = [(b - a) % 65536 - 1 for a, b in zip(triggers, triggers[1:])]
        self.assertEqual(len(rows), 120)
        self.assertEqual(losses.lost, sum(gaps))
        self.assertEqual(losses.gaps, sum(1 for g in gaps if g))
        self.assertGreaterEqual(losses.lost, 120 // 7 - 2)
        self.assertTrue(losses.lossy())
        self.assertEqual(end[0], "# end: " + losses.summary())
        self.assertEqual(len(end), 1 + losses.gaps)

    def test_duration_ends_the_recording(self):
        with Emulator() as emulator, tavolink.Device(emulator.address) as d:
            out = io.StringIO()
            losses = d.stream(rate_hz=200).record(out, duration_s=0.3)
            with self.assertRaises(ValueError):
                d.stream().record(io.StringIO())  # neither count nor duration
        self.assertGreater(losses.samples, 0)
        self.assertLess(losses.samples, 1000, "200 samples a second, for 0.3 s")
        self.assertEqual(len(parse(out.getvalue())[2]), losses.samples)

    def test_loss_counter_cases(self):
        cases = [
            ("consecutive", [1, 2, 3], (0, 0, 0, 0)),
            ("wraps", [65534, 65535, 0, 1], (0, 0, 0, 0)),
            ("gap over the wrap", [65534, 1], (2, 1, 0, 0)),
            ("two gaps", [1, 3, 10], (7, 2, 0, 0)),
            ("repeated", [5, 5, 6], (0, 0, 1, 0)),
            ("step back", [100, 50, 51], (0, 0, 0, 1)),
        ]
        for what, triggers, expected in cases:
            with self.subTest(what):
                counter = LossCounter()
                for t in triggers:
                    counter.sample(t)
                self.assertEqual((counter.lost, counter.gaps, counter.repeated, counter.backwards),
                                 expected)
                self.assertEqual(counter.samples, len(triggers))


if __name__ == "__main__":
    unittest.main()
