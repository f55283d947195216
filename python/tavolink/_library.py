"""Loading the shared library and declaring the C signatures used."""

from __future__ import annotations

import ctypes
import os
import stat
import sys

from ._version import LIBRARY_SOVERSION

#: Environment variable naming the library file to load instead of the
#: installed one, for example a freshly built library in a build tree.
LIBRARY_VARIABLE = "TAVOLINK_LIBRARY"

_u32, _i32, _u16, _i64, _u8 = (ctypes.c_uint32, ctypes.c_int32, ctypes.c_uint16,
                               ctypes.c_int64, ctypes.c_uint8)
_P = ctypes.POINTER

#: Data callback: (connection handle, entries in the FIFO, user value).
DATA_CALLBACK = ctypes.CFUNCTYPE(None, _i32, _i32, ctypes.c_void_p)


class ConnectionEntry(ctypes.Structure):
    """One TCP connection that the device has open."""
    _fields_ = [("id", _u32), ("localIP", _u32), ("localPort", _u16),
                ("remoteIP", _u32), ("remotePort", _u16)]


# name: argument types; every function returns the uint32 result code.
_SIGNATURES = {
    "TavoGetErrorInfo": [_u32, ctypes.c_char_p, _i32, ctypes.c_char_p, _i32],
    "TavoGetHostIP": [ctypes.c_char_p, _P(_u32)],
    "TavoOpen": [_u32, _P(_i32), _i32, ctypes.c_char_p, _i32],
    "TavoClose": [_i32],
    "TavoSetTimeout": [_i32, _i32],
    "TavoGetConnectionStatus": [_i32, _P(_i32)],
    "TavoGetAxis": [_i32, _P(_i32), _u32, _P(_u32)],
    "TavoGetIO": [_i32, _P(_i32), _u32, _P(_u32), _P(_i32), _u32, _P(_u32)],
    "TavoSelectMode": [_i32, _u32],
    "TavoGetSerialNumber": [_i32, ctypes.c_char_p, _u32],
    "TavoGetIdentNumber": [_i32, ctypes.c_char_p, _u32],
    "TavoGetHostname": [_i32, ctypes.c_char_p, _u32],
    "TavoGetVersion": [_i32, ctypes.c_char_p, _i32],
    "TavoGetInterfaceVersion": [_i32, _P(_u32)],
    "TavoGetMAC": [_i32, _P(_u8)],
    "TavoConnectionInfo": [_i32, _P(ConnectionEntry), _u32, _P(_u32)],
    "TavoSetTimerTriggerPeriod": [_i32, _u32],
    "TavoEnableTimerTrigger": [_i32, _u32],
    "TavoGetTimerTriggerPeriod": [_i32, _P(_u32)],
    "TavoReset": [_i32],
    "TavoReadFIFOData": [_i32, ctypes.c_void_p, _u32, _P(_u32), _i32],
    "TavoSizeOfFIFOEntry": [_i32, _P(_i32)],
    "TavoGetDataFieldPtr": [_i32, ctypes.c_void_p, _u32, _u32, _P(ctypes.c_void_p), _P(_i32)],
    "TavoSetDataCallback": [_i32, ctypes.c_void_p, _u32, _i32, DATA_CALLBACK],
    "TavoFIFOEntryCount": [_i32, _P(_i32)],
    "TavoClearCounter": [_i32],
    "TavoGetPosition": [_i32, _P(_u16), _P(_i64)],
    "TavoGetAxisInfo": [_i32, _P(_i32), _P(_i32), _P(_i32)],
    "TavoSetPowerSupply": [_i32, _u32],
    "TavoGetPowerSupplyStatus": [_i32, _P(_i32), _P(_i32)],
    "TavoInitInput": [_i32, _u32, _u32],
    "TavoInitOutput": [_i32, _u32, _u32],
    "TavoReadIO": [_i32, _P(_i32), _P(_i32)],
    "TavoWriteIO": [_i32, _u32],
    "TavoGetDriverID": [ctypes.c_char_p, _u32],
    "TavoGetDriverVersion": [_P(_i32)],
    "TavoGetNetwork": [_i32, _P(_u32), _P(_u32), _P(_u32), _P(_i32)],
    "TavoGetNumberOfConnectedAxis": [_i32, _P(_u32)],
    "TavoIncrPosToDouble": [_i64, _P(ctypes.c_double)],
    "TavoSetKey": [_i32, _i32],
    "TavoGet_LCD_Data": [_i32, _P(_u8), _u32, _P(_i32)],
}


def _library_name() -> str:
    if sys.platform == "win32":
        return "tavolink.dll"
    if sys.platform == "darwin":
        return "libtavolink.%s.dylib" % LIBRARY_SOVERSION
    return "libtavolink.so.%s" % LIBRARY_SOVERSION


def _checked_override(path: str) -> str:
    """The library file named by TAVOLINK_LIBRARY, refused unless it is an
    absolute path to a regular file that only its owner can change: a
    relative name would be looked up from the current folder, and a file
    that others may write could be replaced by foreign code."""
    if not os.path.isabs(path):
        raise ImportError("%s must be an absolute path, not %r" % (LIBRARY_VARIABLE, path))
    real = os.path.realpath(path)
    try:
        info = os.stat(real)
    except OSError as e:
        raise ImportError("%s=%s: %s" % (LIBRARY_VARIABLE, path, e.strerror)) from None
    if not stat.S_ISREG(info.st_mode):
        raise ImportError("%s=%s is not a regular file" % (LIBRARY_VARIABLE, path))
    for checked in (real, os.path.dirname(real)):
        if os.stat(checked).st_mode & (stat.S_IWGRP | stat.S_IWOTH):
            raise ImportError("%s: %s may be written by other users; refusing to load it"
                              % (LIBRARY_VARIABLE, checked))
    return real


def _installed_beside() -> str | None:
    """The library that the build installed together with this package: the
    install step writes its path, relative to the package's folder (or
    absolute), into _install.py, which exists only in an installed tree."""
    try:
        from ._install import LIBRARY_PATH  # type: ignore[import-not-found]
    except ImportError:
        return None
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.path.normpath(os.path.join(here, LIBRARY_PATH))
    return path if os.path.isfile(path) else None


def load() -> ctypes.CDLL:
    """Loads the library: the file named by TAVOLINK_LIBRARY if it is set,
    else the one installed beside the package, else the installed library by
    its versioned name through the system's loader (never from the current
    folder)."""
    override = os.environ.get(LIBRARY_VARIABLE)
    name = _checked_override(override) if override else _installed_beside() or _library_name()
    try:
        lib = ctypes.CDLL(name)
    except OSError as e:
        raise ImportError("cannot load the tavolink library %s: %s (install the tavolink "
                          "library package, or set %s to the absolute path of the library file)"
                          % (name, e, LIBRARY_VARIABLE)) from None
    for function, argtypes in _SIGNATURES.items():
        f = getattr(lib, function)
        f.argtypes = argtypes
        f.restype = _u32
    return lib


def loaded_file(library: ctypes.CDLL) -> str:
    """The file of the library as the process mapped it (the name that the
    loader resolved), or the name it was loaded by where that is unknown."""
    probe = ctypes.cast(library.TavoGetDriverID, ctypes.c_void_p).value or 0
    try:
        with open("/proc/self/maps") as maps:
            for line in maps:
                fields = line.split(None, 5)
                low, high = (int(x, 16) for x in fields[0].split("-"))
                if low <= probe < high and len(fields) == 6:
                    return fields[5].strip()
    except (OSError, ValueError):
        pass
    return library._name


lib = load()
