"""Tests of the Python binding against the device emulator.

Run from the repository (scripts/test.d/35-python.sh runs them this way, in
a virtual environment and under AddressSanitizer too):
    TAVOLINK_LIBRARY=$PWD/build/default/lib/libtavolink.so.1 \
    PYTHONPATH=build/default/python python3 -m unittest discover -s python/tests
"""

import ctypes
import os
import stat
import sys
import tempfile
import time
import types
import unittest

import tavolink
from tavolink import _library, stream as stream_module

from emulator import Emulator, unique_address

CANT_CONNECT, INVALID_HANDLE, KEY_ERROR = 0xA0000004, 0xA000000A, 0xB0000007


class ErrorsAndLoading(unittest.TestCase):
    def test_error_carries_code_name_and_message(self):
        with self.assertRaises(tavolink.TavoError) as caught:
            tavolink.Device(unique_address(), timeout_ms=500)  # nothing listens there
        e = caught.exception
        self.assertEqual(e.code, CANT_CONNECT)
        self.assertEqual(e.name, "Tavo_CantConnect")
        self.assertTrue(e.message)
        self.assertIn(e.message, str(e))
        self.assertIn("connecting to", str(e))

    def test_error_info(self):
        cases = [(INVALID_HANDLE, "Tavo_InvalidHandle"), (KEY_ERROR, "Tavo_KeyError"),
                 (0x6000000C, "Tavo_ParamInvalid")]
        for code, name in cases:
            with self.subTest(code=hex(code)):
                self.assertEqual(tavolink.error_info(code)[0], name)
        self.assertIsNone(tavolink.error_info(5))
        e = tavolink.TavoError(5, "pressing a key")
        self.assertEqual((e.code, e.name), (5, ""))
        self.assertIn("status 5", str(e))

    def test_host_address_is_the_first_octet_high(self):
        self.assertEqual(tavolink.host_address("127.1.2.3"), 0x7F010203)

    def test_library_is_the_one_named_by_the_environment(self):
        named = os.environ.get(_library.LIBRARY_VARIABLE)
        if not named:
            self.skipTest("%s is not set" % _library.LIBRARY_VARIABLE)
        self.assertEqual(_library.lib._name, os.path.realpath(named))
        self.assertEqual(tavolink.library_file(), os.path.realpath(named))

    def test_library_beside_the_package_is_found_by_the_install_hint(self):
        package = os.path.dirname(os.path.abspath(tavolink.__file__))
        with tempfile.TemporaryDirectory() as folder:
            present = os.path.join(folder, _library._library_name())
            open(present, "wb").close()
            cases = [(os.path.relpath(present, package), present), (present, present),
                     (os.path.join(os.path.relpath(folder, package), "none.so.1"), None)]
            for hint, expected in cases:
                with self.subTest(hint=hint):
                    sys.modules["tavolink._install"] = types.SimpleNamespace(LIBRARY_PATH=hint)
                    try:
                        self.assertEqual(_library._installed_beside(), expected)
                    finally:
                        del sys.modules["tavolink._install"]
        self.assertIsNone(_library._installed_beside(), "no hint in a build tree")

    def test_unsafe_library_paths_are_refused(self):
        with tempfile.TemporaryDirectory() as folder:
            os.chmod(folder, 0o755)
            writable = os.path.join(folder, "libtavolink.so.1")
            with open(writable, "wb"):
                pass
            os.chmod(writable, 0o666)
            cases = {"relative": "libtavolink.so.1", "missing": os.path.join(folder, "none.so"),
                     "folder": folder, "world-writable": writable}
            for what, path in cases.items():
                with self.subTest(what):
                    with self.assertRaises(ImportError):
                        _library._checked_override(path)
            os.chmod(writable, stat.S_IRUSR | stat.S_IWUSR)
            self.assertEqual(_library._checked_override(writable), os.path.realpath(writable))

    def test_version_is_the_build_version(self):
        expected = os.environ.get("TAVO_EXPECTED_VERSION")
        if not expected:
            self.skipTest("TAVO_EXPECTED_VERSION is not set")
        self.assertEqual(tavolink.__version__, expected)
        self.assertTrue(_library.lib._name.endswith(".so." + expected.split(".")[0])
                        or os.environ.get(_library.LIBRARY_VARIABLE))


class OnEmulator(unittest.TestCase):
    """One emulator for the class (started with emulator_options) and a
    fresh connection to it for each test."""
    emulator_options = ()

    @classmethod
    def setUpClass(cls):
        cls.emulator = Emulator(*cls.emulator_options)

    @classmethod
    def tearDownClass(cls):
        cls.emulator.stop()

    def setUp(self):
        self.device = tavolink.Device(self.emulator.address)
        self.addCleanup(self.device.close)


class DeviceFunctions(OnEmulator):
    emulator_options = ("--key-interval", "0", "--input", "1=1")  # input 1, counted from 0

    def test_identity(self):
        d = self.device
        self.assertEqual(d.firmware, "00012345")
        self.assertEqual(d.serial_number(), "12345678")
        self.assertEqual(d.ident_number(), "1034567-01")
        self.assertEqual(d.mac(), "02:54:41:56:4f:01")
        self.assertEqual(d.interface_version(), (1, 4))
        self.assertIsNone(d.network())
        self.assertEqual(d.connected_axes(), 3)
        self.assertEqual(len(d.connections()), 1)
        self.assertEqual(d.connections()[0].local, self.emulator.address + ":1050")

    def test_positions_of_the_three_axes(self):
        axes = self.device.axes
        self.assertEqual(len(axes), 3)
        first = [a.position() for a in axes]
        for units, counts, status in first:
            self.assertAlmostEqual(units, counts / tavolink.COUNTS_PER_UNIT)
            self.assertEqual(status, 0)
        self.assertAlmostEqual(first[2][1], 409600, delta=4096)  # axis 2 starts at 100 units
        def moved():
            return axes[0].position()[1] > first[0][1] and axes[2].position()[1] < first[2][1]
        deadline = time.monotonic() + 5
        while not moved() and time.monotonic() < deadline:
            time.sleep(0.01)
        self.assertTrue(moved(), "axis 0 ramps up and axis 2 down")

    def test_ports(self):
        inputs, outputs = self.device.inputs, self.device.outputs
        self.assertEqual((len(inputs), len(outputs)), (4, 4))
        self.assertEqual([p.level() for p in inputs], [0, 1, 0, 0])
        for level in (1, 0, True, False):
            outputs[3].set_level(level)
            self.assertEqual(outputs[3].level(), int(level))
        self.assertEqual(self.device.axes[1].supply(), (True, False))

    def test_keys_and_lcd(self):
        for key in ("1", "2", "point", "5"):
            self.device.press(key)
        self.assertEqual(self.device.display_text().strip(), "12.5")
        self.assertTrue(self.device.lcd().startswith("posi"))
        self.device.press("leave")
        self.assertNotEqual(self.device.display_text().strip(), "12.5")
        with self.assertRaises(ValueError):
            self.device.press("no such key")
        with self.assertRaises(tavolink.TavoError) as caught:
            self.device.press(99)  # no key of the device
        self.assertEqual(caught.exception.name, "Tavo_KeyError")

    def test_closed_device_invalidates_its_handles(self):
        with tavolink.Device(self.emulator.address) as d:
            axis = d.axes[0]
        self.assertEqual(d.handle, 0)
        with self.assertRaises(tavolink.TavoError) as caught:
            axis.position()
        self.assertEqual(caught.exception.code, INVALID_HANDLE)


class Streaming(OnEmulator):
    def assert_consecutive(self, triggers):
        steps = {(b - a) % 65536 for a, b in zip(triggers, triggers[1:])}
        self.assertEqual(steps, {1})

    @unittest.skipIf(stream_module.numpy is None, "numpy is not installed")
    def test_numpy_blocks(self):
        with self.device.stream(rate_hz=500) as s:
            samples = s.take(60)
        self.assertEqual(len(samples), 60)
        self.assertEqual(samples.dtype.itemsize, 56)
        self.assertEqual(samples["axes"]["position"].shape, (60, 3))
        self.assert_consecutive(samples["trigger"].tolist())
        positions = samples["axes"]["position"]
        self.assertTrue((positions[1:, 0] >= positions[:-1, 0]).all())
        self.assertAlmostEqual(int(positions[0, 2]), 409600, delta=8192)

    def test_sample_lists(self):
        with self.device.stream(rate_hz=500, use_numpy=False) as s:
            samples = s.take(30)
        self.assertEqual(len(samples), 30)
        self.assertIsInstance(samples[0], tavolink.Sample)
        self.assertEqual(len(samples[0].axes), 3)
        self.assert_consecutive([x.trigger for x in samples])
        self.assertAlmostEqual(samples[0].axes[2].position, 409600, delta=8192)

    @unittest.skipIf(stream_module.numpy is None, "numpy is not installed")
    def test_both_decodings_agree(self):
        with self.device.stream(rate_hz=500, use_numpy=False) as s:
            s.take(5)
            got = ctypes.c_uint32()
            raw_entries = ctypes.create_string_buffer(56 * 8)
            deadline = time.monotonic() + 5
            while got.value == 0 and time.monotonic() < deadline:
                _library.lib.TavoReadFIFOData(self.device.handle, raw_entries, 8,
                                              ctypes.byref(got), 100)
        raw = raw_entries.raw[:56 * got.value]
        as_list, as_array = s._as_samples(raw), s._as_array(raw, got.value)
        self.assertGreater(len(as_list), 0)
        for sample, row in zip(as_list, as_array):
            self.assertEqual(sample.trigger, int(row["trigger"]))
            for axis in range(3):
                self.assertEqual(tuple(sample.axes[axis]), tuple(int(v) for v in row["axes"][axis]))

    def test_iteration_and_switching_off(self):
        with self.device.stream(rate_hz=200, batch=16) as s:
            for block in s.batches():
                self.assertGreater(len(block), 0)
                self.assertLessEqual(len(block), 16)
                break
            triggers = []
            for sample in s:
                self.assertIsInstance(sample, tavolink.Sample)
                triggers.append(sample.trigger)
                if len(triggers) == 20:
                    break
            self.assert_consecutive(triggers)
        count = ctypes.c_int32(-1)
        _library.lib.TavoFIFOEntryCount(self.device.handle, ctypes.byref(count))
        self.assertEqual(count.value, 0)  # normal mode again: no FIFO
        with self.device.stream(rate_hz=200) as s:  # and the stream starts again
            self.assertEqual(len(s.take(3)), 3)

    def test_read_without_samples_times_out(self):
        s = self.device.stream(rate_hz=100)  # not opened: nothing streams
        started = time.monotonic()
        with self.assertRaises(TimeoutError):
            s.read(timeout_ms=50)
        self.assertGreaterEqual(time.monotonic() - started, 0.04)

    def test_bad_rate(self):
        for rate in (0, -1, 1e6):
            with self.subTest(rate=rate), self.assertRaises(ValueError):
                self.device.stream(rate_hz=rate)


class Reset(unittest.TestCase):
    def test_reset_ends_the_connection_and_the_device_comes_back(self):
        with Emulator("--reset-delay", "200") as emulator:
            device = tavolink.Device(emulator.address)
            axis = device.axes[0]
            device.reset()
            self.assertEqual(device.handle, 0)
            with self.assertRaises(tavolink.TavoError) as caught:
                axis.position()
            self.assertEqual(caught.exception.code, INVALID_HANDLE)
            deadline = time.monotonic() + 10
            while True:
                try:
                    with tavolink.Device(emulator.address, timeout_ms=200) as again:
                        self.assertEqual(again.serial_number(), "12345678")
                    break
                except tavolink.TavoError:
                    if time.monotonic() > deadline:
                        raise
                    time.sleep(0.05)


if __name__ == "__main__":
    unittest.main()
