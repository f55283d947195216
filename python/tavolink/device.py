"""Device: a connection to one device, and the library-wide functions.

Attributes and properties never talk to the device; every exchange with it
is a method call, so that what may block or fail is always a call."""

from __future__ import annotations

import ctypes
from typing import NamedTuple

from . import _checks
from ._library import ConnectionEntry, lib, loaded_file
from .channels import Axis, Port
from .errors import ClosesOnExit, check
from .stream import Stream

#: Key codes of the keypad by name; digits "0".."9" are their own codes.
KEYS: dict[str, int] = dict({str(d): d for d in range(10)}, clear=10, minus=11, point=12,
                            leave=13, enter=14, up=15, down=16, soft1=17, soft2=18, soft3=19,
                            soft4=20)

#: Counts of the encoder per device unit.
COUNTS_PER_UNIT = 4096

_NO_CUSTOM_NETWORK = 0x90000004


class Network(NamedTuple):
    """The network settings stored in the device, addresses dotted."""
    address: str
    netmask: str
    gateway: str
    dhcp: bool


class ConnectionInfo(NamedTuple):
    """One TCP connection that the device has open."""
    id: int
    local: str
    """The device's end, "a.b.c.d:port"."""
    remote: str
    """The client's end, "a.b.c.d:port"."""


def host_address(host: str) -> int:
    """The IPv4 address of a host name or dotted address, as a number with
    the first octet in the top byte."""
    name = _checks.text(host, "host")
    address = ctypes.c_uint32()
    check(lib.TavoGetHostIP(name, ctypes.byref(address)), "looking up %r" % host)
    return address.value


def dotted(address: int) -> str:
    """A 32-bit address as "a.b.c.d"."""
    return "%d.%d.%d.%d" % (address >> 24, address >> 16 & 255, address >> 8 & 255, address & 255)


def driver_id() -> str:
    """The library's identification text."""
    buffer = ctypes.create_string_buffer(16)
    check(lib.TavoGetDriverID(buffer, len(buffer)), "reading the library's identification")
    return buffer.value.decode("ascii", "replace")


def driver_version() -> int:
    """The library's driver version number."""
    version = ctypes.c_int32()
    check(lib.TavoGetDriverVersion(ctypes.byref(version)), "reading the library's version")
    return version.value


def library_file() -> str:
    """The path of the library file that this process loaded."""
    return loaded_file(lib)


def _text(function, handle: int, what: str) -> str:
    size = 64
    buffer = ctypes.create_string_buffer(size)
    check(function(handle, buffer, size), "reading the " + what)
    return buffer.value.decode("latin-1")


class Device(ClosesOnExit):
    """A connection to one device; use it as a context manager:

        with tavolink.Device("192.168.0.200") as device:
            print(device.axes[0].position())

    host is a host name or dotted IPv4 address; timeout_ms bounds the
    connection attempt and, once connected, each exchange (0: the library's
    default of 3000 ms for both, else at least 100). The attributes axes, inputs and outputs
    hold the Axis and Port objects (index 0 first); firmware is the version
    text read when connecting."""

    host: str
    handle: int
    firmware: str
    axes: tuple[Axis, ...]
    inputs: tuple[Port, ...]
    outputs: tuple[Port, ...]

    def __init__(self, host: str, timeout_ms: int = 0) -> None:
        self.handle = 0
        address = host_address(host)
        timeout = _checks.connect_timeout(timeout_ms)
        self.host = host
        handle = ctypes.c_int32()
        version = ctypes.create_string_buffer(32)
        check(lib.TavoOpen(address, ctypes.byref(handle), timeout, version, len(version)),
              "connecting to %s" % host)
        self.handle = handle.value
        self.firmware = version.value.decode("ascii", "replace")
        if timeout:
            self.set_timeout(timeout)
        self.axes = self._axes()
        self.inputs, self.outputs = self._ports()

    def close(self) -> None:
        """Closes the connection; its axes, ports and streams stop working
        (their calls raise TavoError with Tavo_InvalidHandle)."""
        if self.handle:
            handle, self.handle = self.handle, 0
            check(lib.TavoClose(handle), "closing the connection to %s" % self.host)

    def open(self) -> Device:
        return self

    def __del__(self) -> None:
        if getattr(self, "handle", 0) and lib is not None:
            lib.TavoClose(self.handle)

    def _axes(self) -> tuple[Axis, ...]:
        count = 3
        handles, made = (ctypes.c_int32 * count)(), ctypes.c_uint32()
        check(lib.TavoGetAxis(self.handle, handles, count, ctypes.byref(made)), "getting the axes")
        return tuple(Axis(self, handles[i], i) for i in range(min(made.value, count)))

    def _ports(self) -> tuple[tuple[Port, ...], tuple[Port, ...]]:
        count = 4
        inputs, outputs = (ctypes.c_int32 * count)(), (ctypes.c_int32 * count)()
        n_in, n_out = ctypes.c_uint32(), ctypes.c_uint32()
        check(lib.TavoGetIO(self.handle, inputs, count, ctypes.byref(n_in), outputs, count,
                            ctypes.byref(n_out)), "getting the ports")
        return (tuple(Port(self, inputs[i], i, False) for i in range(min(n_in.value, count))),
                tuple(Port(self, outputs[i], i, True) for i in range(min(n_out.value, count))))

    def set_timeout(self, timeout_ms: int) -> None:
        """Bounds each later exchange with the device (at least 100 ms)."""
        timeout = _checks.integer(timeout_ms, "timeout_ms", 100, _checks.INT32_MAX)
        check(lib.TavoSetTimeout(self.handle, timeout), "setting the time-out")

    def serial_number(self) -> str:
        """Reads the device's serial number."""
        return _text(lib.TavoGetSerialNumber, self.handle, "serial number")

    def ident_number(self) -> str:
        """Reads the device's ident number."""
        return _text(lib.TavoGetIdentNumber, self.handle, "ident number")

    def hostname(self) -> str:
        """Reads the device's host name."""
        return _text(lib.TavoGetHostname, self.handle, "host name")

    def interface_version(self) -> tuple[int, int]:
        """Reads (major, minor) of the device's command interface."""
        word = ctypes.c_uint32()
        check(lib.TavoGetInterfaceVersion(self.handle, ctypes.byref(word)),
              "reading the command interface version")
        return word.value >> 24, word.value >> 16 & 255

    def mac(self) -> str:
        """Reads the MAC address, as "aa:bb:cc:dd:ee:ff"."""
        mac = (ctypes.c_uint8 * 6)()
        check(lib.TavoGetMAC(self.handle, mac), "reading the MAC address")
        return ":".join("%02x" % b for b in mac)

    def network(self) -> Network | None:
        """Reads the network settings stored in the device; None when it
        holds none (it uses its default then)."""
        ip, mask, gateway, dhcp = ctypes.c_uint32(), ctypes.c_uint32(), ctypes.c_uint32(), ctypes.c_int32()
        rc = lib.TavoGetNetwork(self.handle, *map(ctypes.byref, (ip, mask, gateway, dhcp)))
        if rc == _NO_CUSTOM_NETWORK:
            return None
        check(rc, "reading the network settings")
        return Network(dotted(ip.value), dotted(mask.value), dotted(gateway.value), dhcp.value != 0)

    def connected_axes(self) -> int:
        """Reads the number of axes that have an encoder connected."""
        count = ctypes.c_uint32()
        check(lib.TavoGetNumberOfConnectedAxis(self.handle, ctypes.byref(count)),
              "reading the number of axes")
        return count.value

    def connections(self) -> list[ConnectionInfo]:
        """Lists the device's open TCP connections (at most 8)."""
        count = 8
        entries, number = (ConnectionEntry * count)(), ctypes.c_uint32()
        check(lib.TavoConnectionInfo(self.handle, entries, count, ctypes.byref(number)),
              "listing the device's connections")
        return [ConnectionInfo(e.id, "%s:%d" % (dotted(e.localIP), e.localPort),
                               "%s:%d" % (dotted(e.remoteIP), e.remotePort))
                for e in entries[:min(number.value, count)]]

    def press(self, key: str | int) -> None:
        """Presses a key of the keypad: a name of KEYS, or a key code from 0
        to 255 (the device refuses codes it has no key for)."""
        if isinstance(key, str):
            if key not in KEYS:
                raise ValueError("no key is named %r; the names are %s" % (key, ", ".join(KEYS)))
            code = KEYS[key]
        else:
            code = _checks.integer(key, "key", 0, 255)
        check(lib.TavoSetKey(self.handle, code), "pressing the key %r" % (key,))

    def lcd(self) -> str:
        """Reads the LCD record as text (up to its first NUL)."""
        capacity = 128
        buffer, length = (ctypes.c_uint8 * capacity)(), ctypes.c_int32()
        check(lib.TavoGet_LCD_Data(self.handle, buffer, capacity, ctypes.byref(length)),
              "reading the LCD")
        record = bytes(buffer[:max(0, min(length.value, capacity))])
        return record.split(b"\0", 1)[0].decode("latin-1")

    def display_text(self) -> str:
        """Reads the 12 characters of the main display, as the LCD shows them."""
        return self.lcd()[5:17]

    def reset(self) -> None:
        """Restarts the device and closes the connection, which the device
        drops; open a new Device once it listens again."""
        check(lib.TavoReset(self.handle), "restarting the device")
        handle, self.handle = self.handle, 0
        lib.TavoClose(handle)  # fails with Tavo_SendError: the device is gone

    def stream(self, rate_hz: float = 100.0, batch: int = 256, timeout_ms: int = 2000,
               use_numpy: bool | None = None) -> Stream:
        """A Stream of the samples that the timer trigger takes at rate_hz;
        use it as a context manager (see Stream)."""
        return Stream(self, rate_hz, batch, timeout_ms, use_numpy)

    def __repr__(self) -> str:
        return "Device(%r, handle=%d)" % (getattr(self, "host", ""), self.handle)
