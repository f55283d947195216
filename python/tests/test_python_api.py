"""What Python users expect of the binding: objects that keep what they need
alive, exceptions of the built-in kinds, and the report of python3 -m
tavolink, which says what the command-line tool's info command says."""

import gc
import json
import os
import subprocess
import sys
import time
import unittest

import tavolink

from emulator import Emulator, unique_address

_REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def tavoctl_program():
    return os.environ.get("TAVOCTL", os.path.join(_REPO, "build", "default", "tools", "tavoctl",
                                                  "tavoctl"))


def wait_for(condition, seconds=5.0):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.02)
    return True


class Lifetime(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.emulator = Emulator()

    @classmethod
    def tearDownClass(cls):
        cls.emulator.stop()

    def test_children_keep_their_device_open(self):
        address = self.emulator.address
        self.assertEqual(len(tavolink.Device(address).axes[1].position()), 3)

        def an_axis():
            return tavolink.Device(address).axes[2]
        def an_output():
            return tavolink.Device(address).outputs[1]
        axis, output = an_axis(), an_output()
        gc.collect()
        self.assertAlmostEqual(axis.position().counts, 409600, delta=8192)
        output.set_level(1)
        self.assertEqual(output.level(), 1)
        output.set_level(0)
        with tavolink.Device(address).stream(rate_hz=500, use_numpy=False) as s:
            gc.collect()
            self.assertEqual(len(s.take(3)), 3)
        del s
        gc.collect()

        with tavolink.Device(address) as watcher:
            self.assertTrue(wait_for(lambda: len(watcher.connections()) == 3),
                            "the watcher, the axis's and the output's devices are connected")
            del axis
            gc.collect()
            self.assertTrue(wait_for(lambda: len(watcher.connections()) == 2),
                            "the last reference to an axis closes its device")

    def test_explicit_close_still_ends_the_connection(self):
        with tavolink.Device(self.emulator.address) as d:
            axis = d.axes[0]
        with self.assertRaises(tavolink.TavoError) as caught:
            axis.position()
        self.assertEqual(caught.exception.name, "Tavo_InvalidHandle")


class BuiltinErrorKinds(unittest.TestCase):
    def test_connection_failures_are_connection_errors(self):
        with self.assertRaises(ConnectionError) as caught:
            tavolink.Device(unique_address(), timeout_ms=500)  # nothing listens there
        self.assertIsInstance(caught.exception, tavolink.TavoError)
        self.assertEqual(caught.exception.name, "Tavo_CantConnect")
        with Emulator("--rst-after", "2") as emulator:  # connecting takes two commands
            d = tavolink.Device(emulator.address)
            with self.assertRaises(tavolink.TavoConnectionError) as caught:
                d.serial_number()
            self.assertIsInstance(caught.exception, ConnectionError)
            with self.assertRaises(ConnectionError):
                d.close()  # reports that the device got no goodbye, and frees the handle
            self.assertEqual(d.handle, 0)

    def test_time_outs_are_timeout_errors(self):
        with Emulator("--fault", "1027:drop") as emulator:  # no answer to the MAC address
            with tavolink.Device(emulator.address, timeout_ms=200) as d:
                started = time.monotonic()
                with self.assertRaises(TimeoutError) as caught:
                    d.mac()
                self.assertLess(time.monotonic() - started, 2.5, "the device's time-out applies")
                self.assertIsInstance(caught.exception, tavolink.TavoError)
                self.assertEqual(caught.exception.name, "Tavo_ConnTimeout")
                with self.assertRaises(tavolink.TavoTimeoutError) as caught:
                    d.stream().read(timeout_ms=20)  # not started: no sample comes
                self.assertEqual(caught.exception.code, 0)
                self.assertEqual(d.serial_number(), "12345678", "the connection goes on")

    def test_other_failures_are_only_tavo_errors(self):
        with Emulator("--key-interval", "0") as emulator, tavolink.Device(emulator.address) as d:
            with self.assertRaises(tavolink.TavoError) as caught:
                d.press(99)
            self.assertNotIsInstance(caught.exception, (TimeoutError, ConnectionError))


class Report(unittest.TestCase):
    def run_module(self, *args):
        return subprocess.run([sys.executable, "-m", "tavolink", *args], capture_output=True,
                              text=True, timeout=60)

    def test_report_says_what_the_tool_says(self):
        program = tavoctl_program()
        if not os.access(program, os.X_OK):
            self.skipTest("tavoctl is not built (%s)" % program)
        with Emulator("--axis", "2=none") as emulator:
            ours = [self.run_module(emulator.address, *json) for json in ([], ["--json"])]
            tool = [subprocess.run([program, "-d", emulator.address, *json, "info"],
                                   capture_output=True, text=True, timeout=60)
                    for json in ([], ["--json"])]
        for run in ours + tool:
            self.assertEqual((run.returncode, run.stderr), (0, ""))
        ours_doc, tool_doc = json.loads(ours[1].stdout), json.loads(tool[1].stdout)
        # The same document but for the program's own version, the library
        # file (the tool's may be another build) and the client's port.
        self.assertEqual(ours_doc.pop("binding"), tavolink.__version__)
        self.assertEqual(tool_doc.pop("tavoctl"), tavolink.__version__)
        self.assertEqual(ours_doc["library"].pop("file"), tavolink.library_file())
        tool_doc["library"].pop("file")
        for doc in (ours_doc, tool_doc):
            for c in doc["connections"]:
                c.pop("remote_port")
                c.pop("id")
        self.assertEqual(ours_doc, tool_doc)
        self.assertEqual(ours_doc["axes"][2], {"index": 2, "present": False})
        self.assertEqual(ours_doc["device"]["serial"], "12345678")
        # The text: the same lines but for the first (the program and its
        # version), the library's file and the connection list.
        ours_lines, tool_lines = ours[0].stdout.splitlines(), tool[0].stdout.splitlines()
        end = [l.split(":")[0] for l in tool_lines].index("connections")
        self.assertEqual(ours_lines[2:end], tool_lines[2:end])
        self.assertEqual(ours_lines[0].split(), ["binding:", tavolink.__version__, "(Python)"])
        self.assertEqual(ours_lines[1].rsplit(", ", 1)[0], tool_lines[1].rsplit(", ", 1)[0])
        self.assertEqual(ours_lines[end], tool_lines[end])

    def test_failures_and_mistakes(self):
        absent = self.run_module(unique_address(), "--timeout", "300")
        self.assertEqual(absent.returncode, 1)
        self.assertIn("Tavo_CantConnect", absent.stderr)
        self.assertIn("--timeout", absent.stderr)
        for args in ([], ["127.0.0.1", "--timeout", "5"], ["127.0.0.1", "--timeout", "x"]):
            with self.subTest(args=args):
                self.assertEqual(self.run_module(*args).returncode, 2)


if __name__ == "__main__":
    unittest.main()
