"""The soft-realtime stream: samples taken by the device's timer trigger."""

import collections
import ctypes
import struct

from ._library import lib
from .errors import ClosesOnExit, TavoError, check

try:
    import numpy
except ImportError:  # numpy is optional: blocks are lists of Sample then
    numpy = None

_FIFO_OVERFLOW = 0xA0000013

#: One axis of a sample: status word, position (counts), timestamp and the
#: analogue signals (A in the low, B in the high 16 bits).
AxisSample = collections.namedtuple("AxisSample", "status position timestamp analogue")
#: One sample: the trigger counter and an AxisSample for each of the 3 axes.
Sample = collections.namedtuple("Sample", "trigger axes")

_AXIS_FIELDS = (("status", 1000), ("position", 1001), ("timestamp", 1002), ("analogue", 1003))
_FORMAT = {2: "H", 4: "I", 8: "q"}
_NUMPY_TYPE = {2: "<u2", 4: "<u4", 8: "<i8"}


def _field(handle, group, identifier):
    """(offset, size) of a field in a converted entry, from the library."""
    at, size = ctypes.c_void_p(), ctypes.c_int32()
    check(lib.TavoGetDataFieldPtr(handle, None, group, identifier, ctypes.byref(at),
                                  ctypes.byref(size)), "looking up a data field")
    return at.value or 0, size.value


class Stream(ClosesOnExit):
    """Switches the timer trigger and soft-realtime mode on while it is open
    (use it with "with") and off again. Iterating yields blocks of samples
    as they arrive: numpy structured arrays when numpy is installed (fields
    "trigger" and "axes", with axes["position"] of shape (n, 3)), else lists
    of Sample."""

    def __init__(self, device, rate_hz, batch, timeout_ms, use_numpy=None):
        if not 0.1 <= rate_hz <= 100000:
            raise ValueError("rate_hz must be from 0.1 to 100000, not %r" % (rate_hz,))
        if batch < 1:
            raise ValueError("batch must be at least 1")
        self.device, self.rate_hz, self.batch, self.timeout_ms = device, rate_hz, batch, timeout_ms
        self.use_numpy = numpy is not None if use_numpy is None else bool(use_numpy)
        if self.use_numpy and numpy is None:
            raise ValueError("numpy is not installed")
        self.overflows = 0
        self._on = False
        handle = device.handle
        size = ctypes.c_int32()
        check(lib.TavoSizeOfFIFOEntry(handle, ctypes.byref(size)), "reading the entry size")
        self.entry_size = size.value
        self._buffer = ctypes.create_string_buffer(self.entry_size * batch)
        self._trigger = _field(handle, 0, 1)
        self._axes = [[_field(handle, group, ident) for _, ident in _AXIS_FIELDS]
                      for group in (1, 2, 3)]

    def open(self):
        handle = self.device.handle
        check(lib.TavoSetTimerTriggerPeriod(handle, int(round(1e6 / self.rate_hz))),
              "setting the sample period")
        check(lib.TavoEnableTimerTrigger(handle, 1), "starting the timer trigger")
        try:
            check(lib.TavoSelectMode(handle, 1), "switching to soft-realtime mode")
        except TavoError:
            lib.TavoEnableTimerTrigger(handle, 0)
            raise
        self._on = True
        return self

    def close(self):
        if self._on:
            self._on = False
            handle = self.device.handle
            try:
                check(lib.TavoSelectMode(handle, 0), "switching soft-realtime mode off")
            finally:
                lib.TavoEnableTimerTrigger(handle, 0)

    def read(self, max_samples=None, timeout_ms=None):
        """The samples that have arrived (at most max_samples, default the
        batch size), waiting up to timeout_ms for the first. Raises
        TimeoutError when none came."""
        want = self.batch if max_samples is None else min(max_samples, self.batch)
        timeout = self.timeout_ms if timeout_ms is None else timeout_ms
        got = ctypes.c_uint32()
        rc = lib.TavoReadFIFOData(self.device.handle, self._buffer, want, ctypes.byref(got),
                                  timeout)
        if rc == _FIFO_OVERFLOW:
            self.overflows += 1  # samples were lost before these; the stream goes on
        else:
            check(rc, "reading the samples")
        if got.value == 0 and want > 0:
            raise TimeoutError("no sample arrived for %d ms" % timeout)
        raw = self._buffer.raw[:got.value * self.entry_size]
        return self._as_array(raw, got.value) if self.use_numpy else self._as_samples(raw)

    def take(self, count):
        """Exactly count samples, in one array or list."""
        blocks, left = [], count
        while left > 0:
            block = self.read(left)
            blocks.append(block)
            left -= len(block)
        if self.use_numpy:
            return numpy.concatenate(blocks) if blocks else numpy.empty(0, self.dtype())
        return [s for block in blocks for s in block]

    def __iter__(self):
        while self._on:
            yield self.read()

    def dtype(self):
        """The numpy dtype of one converted entry, from the library's offsets."""
        base = self._axes[0][0][0]
        axis = numpy.dtype({"names": [n for n, _ in _AXIS_FIELDS],
                            "formats": [_NUMPY_TYPE[s] for _, s in self._axes[0]],
                            "offsets": [o - base for o, _ in self._axes[0]],
                            "itemsize": self._axes[1][0][0] - base})
        return numpy.dtype({"names": ["trigger", "axes"],
                            "formats": [_NUMPY_TYPE[self._trigger[1]], (axis, 3)],
                            "offsets": [self._trigger[0], base],
                            "itemsize": self.entry_size})

    def _as_array(self, raw, n):
        return numpy.frombuffer(raw, dtype=self.dtype(), count=n).copy()

    def _as_samples(self, raw):
        samples = []
        for at in range(0, len(raw), self.entry_size):
            def value(field):
                offset, size = field
                return struct.unpack_from("=" + _FORMAT[size], raw, at + offset)[0]
            samples.append(Sample(value(self._trigger),
                                  tuple(AxisSample(*map(value, fields)) for fields in self._axes)))
        return samples
