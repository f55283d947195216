"""Python binding of the tavolink client library for Orbel measuring display
devices (standard library ctypes; numpy arrays from the stream when numpy is
installed).

    import tavolink
    with tavolink.Device("192.168.0.200") as device:
        units, counts, status = device.axes[0].position()

The library is loaded by its versioned name from the system, or from the
absolute path in the environment variable TAVOLINK_LIBRARY.
"""

from ._version import __version__
from .device import COUNTS_PER_UNIT, KEYS, Axis, Device, Port, host_address
from .errors import TavoError, error_info
from .stream import AxisSample, Sample, Stream

__all__ = ["__version__", "Axis", "AxisSample", "COUNTS_PER_UNIT", "Device", "KEYS", "Port",
           "Sample", "Stream", "TavoError", "error_info", "host_address"]
