"""The soft-realtime stream: samples taken by the device's timer trigger."""

from __future__ import annotations

import ctypes
import datetime
import math
import os
import struct
import time
from typing import IO, TYPE_CHECKING, Any, Iterator, NamedTuple, Union

from . import _checks, recording
from ._library import lib
from ._version import __version__
from .errors import ClosesOnExit, TavoError, TavoTimeoutError, check

try:
    import numpy
except ImportError:  # numpy is optional: batches are lists of Sample then
    numpy = None

if TYPE_CHECKING:
    from .device import Device

_FIFO_OVERFLOW = 0xA0000013

#: The largest number of samples that one read may ask for.
MAX_BATCH = 1 << 20


class AxisSample(NamedTuple):
    """One axis of a sample."""
    status: int
    """The axis's 16-bit status word."""
    position: int
    """The position in counts, signed."""
    timestamp: int
    """The axis's timestamp."""
    analogue: int
    """The analogue signals: A in the low, B in the high 16 bits."""


class Sample(NamedTuple):
    """One sample: the 16-bit trigger counter and an AxisSample for each of
    the three axes."""
    trigger: int
    axes: tuple[AxisSample, AxisSample, AxisSample]


#: A batch of samples: a numpy structured array, or a list of Sample.
Batch = Union[Any, "list[Sample]"]

_AXIS_FIELDS = (("status", 1000), ("position", 1001), ("timestamp", 1002), ("analogue", 1003))
_FORMAT = {2: "H", 4: "I", 8: "q"}
_NUMPY_TYPE = {2: "<u2", 4: "<u4", 8: "<i8"}


def _field(handle: int, group: int, identifier: int) -> tuple[int, int]:
    """(offset, size) of a field in a converted entry, from the library."""
    at, size = ctypes.c_void_p(), ctypes.c_int32()
    check(lib.TavoGetDataFieldPtr(handle, None, group, identifier, ctypes.byref(at),
                                  ctypes.byref(size)), "looking up a data field")
    return at.value or 0, size.value


class Stream(ClosesOnExit):
    """The samples that the device's timer trigger takes, from Device.stream().

    While it is open (use it with "with") the timer trigger and the
    soft-realtime mode are on; closing switches them off again. Iterating
    over an open stream yields one Sample at a time, as they arrive;
    batches() yields what has arrived in blocks instead, read() one block
    and take() a given number. Blocks are numpy structured arrays when numpy
    is used (fields "trigger" and "axes", with axes["position"] of shape
    (n, 3)), else lists of Sample. record() writes the samples into a CSV
    file and counts the ones lost on the way.

    rate_hz: samples per second, 0.1 to 100000; batch: the largest block
    that read() returns by default, 1 to MAX_BATCH; timeout_ms: how long a
    read waits for the first sample (negative: without limit); use_numpy:
    None to use numpy when it is installed. overflows counts the times the
    library reported that samples were lost because they were not read in
    time."""

    device: Device
    rate_hz: float
    batch: int
    timeout_ms: int
    use_numpy: bool
    entry_size: int
    overflows: int

    def __init__(self, device: Device, rate_hz: float = 100.0, batch: int = 256,
                 timeout_ms: int = 2000, use_numpy: bool | None = None) -> None:
        self.rate_hz = _checks.real(rate_hz, "rate_hz", 0.1, 100000)
        self.batch = _checks.integer(batch, "batch", 1, MAX_BATCH)
        self.timeout_ms = _checks.integer(timeout_ms, "timeout_ms", _checks.INT32_MIN,
                                          _checks.INT32_MAX)
        if use_numpy is not None and not isinstance(use_numpy, bool):
            raise TypeError("use_numpy must be None, True or False, not %r" % (use_numpy,))
        self.use_numpy = numpy is not None if use_numpy is None else use_numpy
        if self.use_numpy and numpy is None:
            raise ValueError("use_numpy is True but numpy is not installed")
        self.device = device
        self.overflows = 0
        self._on = False
        size = ctypes.c_int32()
        check(lib.TavoSizeOfFIFOEntry(device.handle, ctypes.byref(size)), "reading the entry size")
        self.entry_size = size.value
        self._buffer = ctypes.create_string_buffer(self.entry_size * self.batch)
        self._trigger = _field(device.handle, 0, 1)
        self._axes = [[_field(device.handle, group, ident) for _, ident in _AXIS_FIELDS]
                      for group in (1, 2, 3)]

    def open(self) -> Stream:
        """Starts the timer trigger and the soft-realtime mode."""
        handle = self.device.handle
        period = int(round(1e6 / self.rate_hz))
        check(lib.TavoSetTimerTriggerPeriod(handle, period), "setting the sample period")
        check(lib.TavoEnableTimerTrigger(handle, 1), "starting the timer trigger")
        try:
            check(lib.TavoSelectMode(handle, 1), "switching to soft-realtime mode")
        except TavoError:
            lib.TavoEnableTimerTrigger(handle, 0)
            raise
        self._on = True
        return self

    def close(self) -> None:
        """Switches the soft-realtime mode and the timer trigger off."""
        if self._on:
            self._on = False
            handle = self.device.handle
            try:
                check(lib.TavoSelectMode(handle, 0), "switching soft-realtime mode off")
            finally:
                lib.TavoEnableTimerTrigger(handle, 0)

    def _read_raw(self, max_samples: int | None,
                  timeout_ms: int | None) -> tuple[bytes, int, bool]:
        want = self.batch if max_samples is None else _checks.integer(
            max_samples, "max_samples", 1, MAX_BATCH)
        timeout = self.timeout_ms if timeout_ms is None else _checks.integer(
            timeout_ms, "timeout_ms", _checks.INT32_MIN, _checks.INT32_MAX)
        # The buffer holds at least the number of entries passed as the
        # maximum; a local reference keeps it while the library fills it.
        buffer = self._buffer
        if len(buffer) < want * self.entry_size:
            buffer = self._buffer = ctypes.create_string_buffer(want * self.entry_size)
        got = ctypes.c_uint32()
        rc = lib.TavoReadFIFOData(self.device.handle, buffer, want, ctypes.byref(got), timeout)
        overflowed = rc == _FIFO_OVERFLOW
        if overflowed:
            self.overflows += 1  # samples were lost after these; the stream goes on
        else:
            check(rc, "reading the samples")
        n = min(got.value, want)
        if n == 0 and not overflowed:
            raise TavoTimeoutError(0, "reading the samples",
                                   "no sample arrived within %d ms" % timeout)
        return ctypes.string_at(buffer, n * self.entry_size), n, overflowed

    def read(self, max_samples: int | None = None, timeout_ms: int | None = None) -> Batch:
        """The samples that have arrived, at most max_samples (1 to
        MAX_BATCH, default the batch size), waiting up to timeout_ms (default
        the stream's) for the first. Raises TavoTimeoutError, also a
        TimeoutError, when none came."""
        raw, n, _ = self._read_raw(max_samples, timeout_ms)
        return self._as_array(raw, n) if self.use_numpy else self._as_samples(raw)

    def take(self, count: int) -> Batch:
        """Exactly count samples, in one block."""
        left = _checks.integer(count, "count", 0, _checks.UINT32_MAX)
        blocks = []
        while left > 0:
            block = self.read(min(left, self.batch))
            blocks.append(block)
            left -= len(block)
        if self.use_numpy:
            return numpy.concatenate(blocks) if blocks else numpy.empty(0, self.dtype())
        return [s for block in blocks for s in block]

    def batches(self) -> Iterator[Batch]:
        """Yields blocks of the samples as they arrive, while the stream is
        open (up to the batch size each)."""
        while self._on:
            yield self.read()

    def __iter__(self) -> Iterator[Sample]:
        """Yields one Sample at a time while the stream is open."""
        while self._on:
            raw, _, _ = self._read_raw(None, None)
            yield from self._as_samples(raw)

    def record(self, file: str | os.PathLike[str] | IO[str], count: int | None = None,
               duration_s: float | None = None) -> recording.LossCounter:
        """Records samples into a CSV file (a path, or a text file open for
        writing) until count samples came or duration_s seconds passed
        (give one or both), and returns the LossCounter of the recording.
        The file has the layout of the command-line tool's recordings:
        comment lines with the device, serial number, firmware, interface
        version, trigger period and start time, the columns of
        recording.COLUMNS, and the losses at the end. A stream that is not
        open is opened for the recording and closed after it."""
        if count is None and duration_s is None:
            raise ValueError("give count or duration_s (or both)")
        left = None if count is None else _checks.integer(count, "count", 1, 1 << 62)
        seconds = None if duration_s is None else _checks.real(duration_s, "duration_s",
                                                               0.001, 1e9)
        if isinstance(file, (str, os.PathLike)):
            with open(file, "w", newline="\n") as out:
                return self.record(out, count, duration_s)
        if not self._on:
            with self:
                return self.record(file, count, duration_s)
        device = self.device
        period = ctypes.c_uint32()
        check(lib.TavoGetTimerTriggerPeriod(device.handle, ctypes.byref(period)),
              "reading the trigger period")
        start = datetime.datetime.now(datetime.timezone.utc)
        header = recording.header_lines(
            "tavolink Python binding %s" % __version__, device.host, device.serial_number(),
            device.firmware, device.interface_version(), period.value, start)
        file.write("\n".join(header) + "\n")
        losses = recording.LossCounter()
        deadline = None if seconds is None else time.monotonic() + seconds
        while left is None or left > 0:
            wait, until_deadline = self.timeout_ms, False
            if deadline is not None:
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    break
                remaining_ms = max(1, math.ceil(remaining * 1000))
                if wait < 0 or remaining_ms < wait:
                    wait, until_deadline = remaining_ms, True
            try:
                raw, n, overflowed = self._read_raw(
                    self.batch if left is None else min(left, self.batch), wait)
            except TavoTimeoutError:
                if until_deadline:
                    continue  # the duration is over, or nearly: the loop ends it
                raise
            samples = self._as_samples(raw)
            lines = []
            for s in samples:
                losses.sample(s.trigger)
                values = [s.trigger]
                for a in s.axes:
                    values += a
                lines.append(",".join(map(str, values)))
            if lines:
                file.write("\n".join(lines) + "\n")
            if overflowed:
                losses.overflow()
            if left is not None:
                left -= n
        file.write("\n".join(recording.footer_lines(losses)) + "\n")
        return losses

    def dtype(self) -> Any:
        """The numpy dtype of one converted entry, from the library's offsets."""
        if numpy is None:
            raise ValueError("numpy is not installed")
        base = self._axes[0][0][0]
        axis = numpy.dtype({"names": [n for n, _ in _AXIS_FIELDS],
                            "formats": [_NUMPY_TYPE[s] for _, s in self._axes[0]],
                            "offsets": [o - base for o, _ in self._axes[0]],
                            "itemsize": self._axes[1][0][0] - base})
        return numpy.dtype({"names": ["trigger", "axes"],
                            "formats": [_NUMPY_TYPE[self._trigger[1]], (axis, 3)],
                            "offsets": [self._trigger[0], base],
                            "itemsize": self.entry_size})

    def _as_array(self, raw: bytes, n: int) -> Any:
        return numpy.frombuffer(raw, dtype=self.dtype(), count=n).copy()

    def _as_samples(self, raw: bytes) -> list[Sample]:
        samples = []
        for at in range(0, len(raw), self.entry_size):
            def value(field: tuple[int, int]) -> int:
                offset, size = field
                return struct.unpack_from("=" + _FORMAT[size], raw, at + offset)[0]
            axes = tuple(AxisSample(*map(value, fields)) for fields in self._axes)
            samples.append(Sample(value(self._trigger), axes))  # type: ignore[arg-type]
        return samples
