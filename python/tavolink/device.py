"""Device, Axis and Port: a connection and its child handles."""

import ctypes

from ._library import ConnectionEntry, lib
from .errors import ClosesOnExit, check
from .stream import Stream

#: Key codes of the keypad by name; digits "0".."9" are their own codes.
KEYS = dict({str(d): d for d in range(10)}, clear=10, minus=11, point=12, leave=13,
            enter=14, up=15, down=16, soft1=17, soft2=18, soft3=19, soft4=20)

COUNTS_PER_UNIT = 4096


def host_address(host):
    """The IPv4 address of a host name or dotted address, as a number."""
    address = ctypes.c_uint32()
    check(lib.TavoGetHostIP(host.encode(), ctypes.byref(address)), "looking up %r" % host)
    return address.value


def dotted(address):
    return "%d.%d.%d.%d" % (address >> 24, address >> 16 & 255, address >> 8 & 255, address & 255)


def _text(function, handle, what, size=64):
    buffer = ctypes.create_string_buffer(size)
    check(function(handle, buffer, size), "reading the " + what)
    return buffer.value.decode("latin-1")


class Axis:
    """One of the device's three axes (index 0, 1 or 2)."""

    def __init__(self, handle, index):
        self.handle, self.index = handle, index

    def position(self):
        """(position in device units, counts, status word)."""
        status, counts = ctypes.c_uint16(), ctypes.c_int64()
        check(lib.TavoGetPosition(self.handle, ctypes.byref(status), ctypes.byref(counts)),
              "reading the position of axis %d" % self.index)
        units = ctypes.c_double()
        check(lib.TavoIncrPosToDouble(counts.value, ctypes.byref(units)),
              "converting the position of axis %d" % self.index)
        return units.value, counts.value, status.value

    def clear_counter(self):
        check(lib.TavoClearCounter(self.handle), "clearing the counter of axis %d" % self.index)

    def info(self):
        """(interface type, encoder type, reference-mark kind)."""
        values = [ctypes.c_int32() for _ in range(3)]
        check(lib.TavoGetAxisInfo(self.handle, *map(ctypes.byref, values)),
              "reading the information of axis %d" % self.index)
        return tuple(v.value for v in values)

    @property
    def supply(self):
        """(on, error) of the encoder supply."""
        active, error = ctypes.c_int32(), ctypes.c_int32()
        check(lib.TavoGetPowerSupplyStatus(self.handle, ctypes.byref(active), ctypes.byref(error)),
              "reading the encoder supply of axis %d" % self.index)
        return bool(active.value), bool(error.value)

    @supply.setter
    def supply(self, on):
        check(lib.TavoSetPowerSupply(self.handle, 1 if on else 0),
              "switching the encoder supply of axis %d" % self.index)

    def __repr__(self):
        return "Axis(%d)" % self.index


class Port:
    """A digital input or output (index 0 to 3)."""

    def __init__(self, handle, index, output):
        self.handle, self.index, self.output = handle, index, output

    def _name(self):
        return "%s %d" % ("output" if self.output else "input", self.index)

    def read(self):
        """(mode, level), each 0 or 1."""
        mode, level = ctypes.c_int32(), ctypes.c_int32()
        check(lib.TavoReadIO(self.handle, ctypes.byref(mode), ctypes.byref(level)),
              "reading " + self._name())
        return mode.value, level.value

    @property
    def level(self):
        return self.read()[1]

    @level.setter
    def level(self, value):
        check(lib.TavoWriteIO(self.handle, 1 if value else 0), "setting " + self._name())

    def configure(self, mode, flag):
        """Mode 0 or 1 and, for an input, its termination, for an output,
        its enable (0 or 1)."""
        init = lib.TavoInitOutput if self.output else lib.TavoInitInput
        check(init(self.handle, mode, flag), "configuring " + self._name())

    def __repr__(self):
        return "Port(%s)" % self._name()


class Device(ClosesOnExit):
    """A connection to one device; use it as a context manager:

        with tavolink.Device("192.168.0.200") as device:
            print(device.axes[0].position())
    """

    def __init__(self, host, timeout_ms=0):
        self.host = host
        self.handle = 0
        handle = ctypes.c_int32()
        version = ctypes.create_string_buffer(32)
        check(lib.TavoOpen(host_address(host), ctypes.byref(handle), timeout_ms, version,
                           len(version)), "connecting to %s" % host)
        self.handle = handle.value
        self.firmware = version.value.decode("ascii")
        self.axes = self._axes()
        self.inputs, self.outputs = self._ports()

    def close(self):
        """Closes the connection; the axes and ports become invalid."""
        if self.handle:
            handle, self.handle = self.handle, 0
            check(lib.TavoClose(handle), "closing the connection to %s" % self.host)

    def open(self):
        return self

    def __del__(self):
        if getattr(self, "handle", 0):
            lib.TavoClose(self.handle)

    def _axes(self):
        handles, made = (ctypes.c_int32 * 3)(), ctypes.c_uint32()
        check(lib.TavoGetAxis(self.handle, handles, 3, ctypes.byref(made)), "getting the axes")
        return tuple(Axis(handles[i], i) for i in range(made.value))

    def _ports(self):
        inputs, outputs = (ctypes.c_int32 * 4)(), (ctypes.c_int32 * 4)()
        n_in, n_out = ctypes.c_uint32(), ctypes.c_uint32()
        check(lib.TavoGetIO(self.handle, inputs, 4, ctypes.byref(n_in), outputs, 4,
                            ctypes.byref(n_out)), "getting the ports")
        return (tuple(Port(inputs[i], i, False) for i in range(n_in.value)),
                tuple(Port(outputs[i], i, True) for i in range(n_out.value)))

    @property
    def serial_number(self):
        return _text(lib.TavoGetSerialNumber, self.handle, "serial number")

    @property
    def ident_number(self):
        return _text(lib.TavoGetIdentNumber, self.handle, "ident number")

    @property
    def hostname(self):
        return _text(lib.TavoGetHostname, self.handle, "host name")

    @property
    def interface_version(self):
        """(major, minor) of the device's command interface."""
        word = ctypes.c_uint32()
        check(lib.TavoGetInterfaceVersion(self.handle, ctypes.byref(word)),
              "reading the interface version")
        return word.value >> 24, word.value >> 16 & 255

    @property
    def mac(self):
        """The MAC address as "aa:bb:cc:dd:ee:ff"."""
        mac = (ctypes.c_uint8 * 6)()
        check(lib.TavoGetMAC(self.handle, mac), "reading the MAC address")
        return ":".join("%02x" % b for b in mac)

    def connections(self):
        """The device's open TCP connections: (id, local "a.b.c.d:port",
        remote "a.b.c.d:port") each."""
        entries, number = (ConnectionEntry * 8)(), ctypes.c_uint32()
        check(lib.TavoConnectionInfo(self.handle, entries, 8, ctypes.byref(number)),
              "listing the device's connections")
        return [(e.id, "%s:%d" % (dotted(e.localIP), e.localPort),
                 "%s:%d" % (dotted(e.remoteIP), e.remotePort))
                for e in entries[:min(number.value, 8)]]

    def press(self, key):
        """Presses a key, by code or by a name of KEYS."""
        code = KEYS[key] if isinstance(key, str) else int(key)
        check(lib.TavoSetKey(self.handle, code), "pressing the key %r" % (key,))

    def lcd(self):
        """The LCD record as text (up to its first NUL)."""
        buffer, length = (ctypes.c_uint8 * 128)(), ctypes.c_int32()
        check(lib.TavoGet_LCD_Data(self.handle, buffer, len(buffer), ctypes.byref(length)),
              "reading the LCD")
        record = bytes(buffer[:min(length.value, len(buffer))])
        return record.split(b"\0", 1)[0].decode("latin-1")

    def display_text(self):
        """The 12 characters of the main display, as the LCD shows them."""
        return self.lcd()[5:17]

    def reset(self):
        """Restarts the device and closes the connection, which the device
        drops; open a new Device once it listens again."""
        check(lib.TavoReset(self.handle), "restarting the device")
        handle, self.handle = self.handle, 0
        lib.TavoClose(handle)  # fails with Tavo_SendError: the device is gone

    def stream(self, rate_hz=100.0, batch=256, timeout_ms=2000, use_numpy=None):
        """A Stream of samples taken by the timer trigger at rate_hz; use it
        as a context manager and iterate over it."""
        return Stream(self, rate_hz, batch, timeout_ms, use_numpy)

    def __repr__(self):
        return "Device(%r, handle=%d)" % (self.host, self.handle)
