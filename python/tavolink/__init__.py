"""Python binding of the tavolink client library for measuring display
devices (standard library ctypes; numpy arrays from the stream when numpy is
installed).

    import tavolink
    with tavolink.Device("192.168.0.200") as device:
        units, counts, status = device.axes[0].position()
        device.outputs[2].set_level(1)
        with device.stream(rate_hz=500) as stream:
            for sample in stream:
                print(sample.trigger, sample.axes[0].position)
                break
            losses = stream.record("positions.csv", count=10000)
            print(losses.summary())

Attributes never talk to the device; every exchange with it is a method
call. Axes and ports are numbered from 0 (the device's channel numbers are
index + 1), and each keeps its Device alive. Every failure is a TavoError;
time-outs are also TimeoutError and broken connections ConnectionError.
Wrong argument types raise TypeError and values out of range ValueError,
before anything reaches the library.

The library is loaded from the absolute path in the environment variable
TAVOLINK_LIBRARY if it is set, else from where the install put it beside
this package, else by its versioned name (libtavolink.so.1) from the system.
"python3 -m tavolink ADDRESS" prints a report on a device.
"""

from ._version import __version__
from .channels import Axis, AxisInfo, Port, PortState, Position, Supply
from .device import (COUNTS_PER_UNIT, KEYS, ConnectionInfo, Device, Network, driver_id,
                     driver_version, host_address, library_file)
from .errors import TavoConnectionError, TavoError, TavoTimeoutError, error_info
from .recording import COLUMNS, LossCounter
from .stream import MAX_BATCH, AxisSample, Sample, Stream

__all__ = ["__version__", "Axis", "AxisInfo", "AxisSample", "COLUMNS", "COUNTS_PER_UNIT",
           "ConnectionInfo", "Device", "KEYS", "LossCounter", "MAX_BATCH", "Network", "Port", "PortState", "Position", "Sample",
           "Stream", "Supply", "TavoConnectionError", "TavoError", "TavoTimeoutError",
           "driver_id", "driver_version", "error_info", "host_address", "library_file"]
