"""Every number and text that the binding passes to the library is checked
in Python first: ctypes would cut a big int to its low bits, turn any truthy
object into 1 and end a text at an embedded NUL."""

import ctypes
import time
import unittest

import tavolink
from tavolink import _library

from emulator import Emulator


class Arguments(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.emulator = Emulator("--key-interval", "0")
        cls.device = tavolink.Device(cls.emulator.address)

    @classmethod
    def tearDownClass(cls):
        cls.device.close()
        cls.emulator.stop()

    def test_refused_before_the_library_is_called(self):
        d = self.device
        out, axis = d.outputs[0], d.axes[0]
        cases = [
            ("key beyond a byte", lambda: d.press(2 ** 40), ValueError),
            ("key 256 (low byte 0)", lambda: d.press(256), ValueError),
            ("negative key", lambda: d.press(-1), ValueError),
            ("key as float", lambda: d.press(1.0), TypeError),
            ("key as bool", lambda: d.press(True), TypeError),
            ("key as bytes", lambda: d.press(b"1"), TypeError),
            ("unknown key name", lambda: d.press("no such key"), ValueError),
            ("level 2", lambda: out.set_level(2), ValueError),
            ("level -1", lambda: out.set_level(-1), ValueError),
            ("level as text", lambda: out.set_level("0"), TypeError),
            ("level as float", lambda: out.set_level(1.0), TypeError),
            ("level None", lambda: out.set_level(None), TypeError),
            ("supply 2", lambda: axis.set_supply(2), ValueError),
            ("supply as text", lambda: axis.set_supply("off"), TypeError),
            ("port mode 2", lambda: out.configure(2, 0), ValueError),
            ("port enable 2 ** 32", lambda: out.configure(0, 2 ** 32), ValueError),
            ("input termination as text", lambda: d.inputs[0].configure(0, "1"), TypeError),
            ("exchange time-out below 100", lambda: d.set_timeout(99), ValueError),
            ("exchange time-out beyond int32", lambda: d.set_timeout(2 ** 31), ValueError),
            ("exchange time-out as float", lambda: d.set_timeout(500.0), TypeError),
            ("error code beyond uint32", lambda: tavolink.error_info(2 ** 32), ValueError),
            ("negative error code", lambda: tavolink.error_info(-1), ValueError),
            ("host with NUL", lambda: tavolink.host_address(self.emulator.address + "\0x"),
             ValueError),
            ("host as bytes", lambda: tavolink.host_address(b"127.0.0.1"), TypeError),
        ]
        axis.set_supply(False)
        self.addCleanup(axis.set_supply, True)
        d.press("1")  # a number entry: a key 0 slipping through would show in it
        self.addCleanup(d.press, "leave")
        for what, call, error in cases:
            with self.subTest(what), self.assertRaises(error):
                call()
        d.press("2")
        self.assertEqual(d.display_text().strip(), "12", "no refused key reached the device")
        self.assertEqual(out.level(), 0, "no refused level reached the device")
        self.assertEqual(axis.supply(), (False, False), "no refused switch reached the device")

    def test_accepted_values_at_the_edges(self):
        d = self.device
        d.press(0)
        d.press(14)  # ENTER
        out = d.outputs[1]
        for level in (1, True, 0, False):
            out.set_level(level)
            self.assertEqual(out.level(), int(level))
        d.set_timeout(100)
        d.set_timeout(2 ** 31 - 1)
        d.set_timeout(3000)
        self.assertEqual(tavolink.error_info(0xFFFFFFFF), None)
        with self.assertRaises(tavolink.TavoError) as caught:
            d.press(255)  # a byte, but no key of the device: the device refuses it
        self.assertEqual(caught.exception.name, "Tavo_KeyError")

    def test_connection_arguments(self):
        address = self.emulator.address
        cases = [
            ("host with NUL", (address + "\0junk",), {}, ValueError),
            ("host as bytes", (address.encode(),), {}, TypeError),
            ("time-out 50", (address,), {"timeout_ms": 50}, ValueError),
            ("negative time-out", (address,), {"timeout_ms": -1}, ValueError),
            ("time-out beyond int32", (address,), {"timeout_ms": 2 ** 31}, ValueError),
            ("time-out as text", (address,), {"timeout_ms": "500"}, TypeError),
        ]
        for what, args, kwargs, error in cases:
            with self.subTest(what), self.assertRaises(error):
                tavolink.Device(*args, **kwargs)
        self.assertEqual(len(self.device.connections()), 1, "no refused call connected")

    def test_stream_arguments(self):
        d = self.device
        cases = [
            ("rate 0", {"rate_hz": 0}, ValueError),
            ("rate NaN", {"rate_hz": float("nan")}, ValueError),
            ("rate infinite", {"rate_hz": float("inf")}, ValueError),
            ("rate beyond the device", {"rate_hz": 1e6}, ValueError),
            ("rate as text", {"rate_hz": "100"}, TypeError),
            ("batch 0", {"batch": 0}, ValueError),
            ("negative batch", {"batch": -1}, ValueError),
            ("batch beyond the largest", {"batch": tavolink.MAX_BATCH + 1}, ValueError),
            ("batch as float", {"batch": 16.0}, TypeError),
            ("time-out beyond int32", {"timeout_ms": 2 ** 31}, ValueError),
            ("use_numpy as number", {"use_numpy": 1}, TypeError),
        ]
        for what, kwargs, error in cases:
            with self.subTest(what), self.assertRaises(error):
                d.stream(**kwargs)
        s = d.stream(batch=1)
        for what, call, error in [
                ("max_samples -1", lambda: s.read(max_samples=-1), ValueError),
                ("max_samples 0", lambda: s.read(max_samples=0), ValueError),
                ("max_samples 2 ** 32 + 1", lambda: s.read(max_samples=2 ** 32 + 1), ValueError),
                ("max_samples as float", lambda: s.read(max_samples=1.5), TypeError),
                ("read time-out beyond int32", lambda: s.read(timeout_ms=-2 ** 31 - 1), ValueError),
                ("negative count", lambda: s.take(-1), ValueError)]:
            with self.subTest(what), self.assertRaises(error):
                call()

    def test_read_fills_no_more_than_its_buffer(self):
        # With batch 1 a read of up to 16 entries gets a buffer for 16: the
        # FIFO holds more, so a buffer sized from the batch would overflow
        # (which the AddressSanitizer run of these tests reports).
        with self.device.stream(rate_hz=2000, batch=1, use_numpy=False) as s:
            count = ctypes.c_int32()
            deadline = time.monotonic() + 5
            while count.value < 40 and time.monotonic() < deadline:
                _library.lib.TavoFIFOEntryCount(self.device.handle, ctypes.byref(count))
                time.sleep(0.01)
            self.assertGreaterEqual(count.value, 40)
            block = s.read(max_samples=16)
            self.assertEqual(len(block), 16)
            self.assertEqual({(b.trigger - a.trigger) % 65536 for a, b in zip(block, block[1:])},
                             {1})
            self.assertEqual(len(s.read()), 1, "the default is the batch size")
            self.assertEqual(len(s.take(5)), 5)


if __name__ == "__main__":
    unittest.main()
