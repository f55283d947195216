"""Axis and Port: the child handles of a connection.

Each keeps its Device alive: an axis taken from a device that nobody else
holds any more still works, and the connection closes only when the device
and all its axes and ports are gone (or when Device.close() is called)."""

from __future__ import annotations

import ctypes
from typing import TYPE_CHECKING, NamedTuple

from . import _checks
from ._library import lib
from .errors import check

if TYPE_CHECKING:
    from .device import Device


class Position(NamedTuple):
    """A position read from an axis."""
    units: float
    """The position in device units (counts / COUNTS_PER_UNIT)."""
    counts: int
    """The position in counts of the encoder, signed."""
    status: int
    """The axis's 16-bit status word."""


class AxisInfo(NamedTuple):
    """What is connected to an axis, as the device reports it."""
    interface: int
    """1 incremental, 2 and 3 the two serial encoder interfaces."""
    encoder: int
    """The encoder type."""
    reference_marks: int
    """The kind of reference marks."""


class Supply(NamedTuple):
    """The state of an axis's encoder supply."""
    on: bool
    error: bool


class PortState(NamedTuple):
    """The configuration and level of a digital port."""
    mode: int
    level: int


class Axis:
    """One of the device's three axes, from Device.axes (index 0, 1 or 2;
    the device's channel number is index + 1)."""

    device: Device
    handle: int
    index: int

    def __init__(self, device: Device, handle: int, index: int) -> None:
        self.device, self.handle, self.index = device, handle, index

    def position(self) -> Position:
        """Reads the position: (units, counts, status)."""
        status, counts = ctypes.c_uint16(), ctypes.c_int64()
        check(lib.TavoGetPosition(self.handle, ctypes.byref(status), ctypes.byref(counts)),
              "reading the position of axis %d" % self.index)
        units = ctypes.c_double()
        check(lib.TavoIncrPosToDouble(counts.value, ctypes.byref(units)),
              "converting the position of axis %d" % self.index)
        return Position(units.value, counts.value, status.value)

    def clear_counter(self) -> None:
        """Sets the axis's counter to 0."""
        check(lib.TavoClearCounter(self.handle), "clearing the counter of axis %d" % self.index)

    def info(self) -> AxisInfo:
        """Reads what is connected: (interface, encoder, reference_marks)."""
        values = [ctypes.c_int32() for _ in range(3)]
        check(lib.TavoGetAxisInfo(self.handle, *map(ctypes.byref, values)),
              "reading the information of axis %d" % self.index)
        return AxisInfo(*(v.value for v in values))

    def supply(self) -> Supply:
        """Reads the state of the encoder supply: (on, error)."""
        active, error = ctypes.c_int32(), ctypes.c_int32()
        check(lib.TavoGetPowerSupplyStatus(self.handle, ctypes.byref(active), ctypes.byref(error)),
              "reading the encoder supply of axis %d" % self.index)
        return Supply(bool(active.value), bool(error.value))

    def set_supply(self, on: bool | int) -> None:
        """Switches the encoder supply on (True or 1) or off (False or 0)."""
        value = _checks.flag(on, "on")
        check(lib.TavoSetPowerSupply(self.handle, value),
              "switching the encoder supply of axis %d" % self.index)

    def __repr__(self) -> str:
        return "Axis(%d)" % self.index


class Port:
    """A digital input or output, from Device.inputs or Device.outputs
    (index 0 to 3; the device's channel number is index + 1)."""

    device: Device
    handle: int
    index: int
    output: bool

    def __init__(self, device: Device, handle: int, index: int, output: bool) -> None:
        self.device, self.handle, self.index, self.output = device, handle, index, output

    def _name(self) -> str:
        return "%s %d" % ("output" if self.output else "input", self.index)

    def read(self) -> PortState:
        """Reads the port: (mode, level), each 0 or 1."""
        mode, level = ctypes.c_int32(), ctypes.c_int32()
        check(lib.TavoReadIO(self.handle, ctypes.byref(mode), ctypes.byref(level)),
              "reading " + self._name())
        return PortState(mode.value, level.value)

    def level(self) -> int:
        """Reads the level, 0 or 1."""
        return self.read().level

    def set_level(self, level: bool | int) -> None:
        """Sets the level of an output: 0 or 1 (False or True), nothing else."""
        value = _checks.flag(level, "level")
        check(lib.TavoWriteIO(self.handle, value), "setting " + self._name())

    def configure(self, mode: bool | int, flag: bool | int) -> None:
        """Sets the mode (0 or 1) and, for an input, its termination, for an
        output, its enable (0 or 1)."""
        mode_value = _checks.flag(mode, "mode")
        flag_value = _checks.flag(flag, "termination" if not self.output else "enable")
        init = lib.TavoInitOutput if self.output else lib.TavoInitInput
        check(init(self.handle, mode_value, flag_value), "configuring " + self._name())

    def __repr__(self) -> str:
        return "Port(%s)" % self._name()
