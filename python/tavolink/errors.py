"""Result codes of the library as Python exceptions.

Every failure of the binding is a TavoError. Time-outs are also a
TimeoutError and failures of the connection also a ConnectionError, so that
code which handles those built-in kinds catches them from this package too.
"""

from __future__ import annotations

import ctypes
from typing import Any

from . import _checks
from ._library import lib

CONN_TIMEOUT = 0xA000000C
#: The codes raised as TavoConnectionError: the device could not be reached,
#: or the connection broke while a command was exchanged.
CONNECTION_CODES = frozenset((0xA0000004, 0xA0000005, 0xA0000006, 0xA000000B))


def error_info(code: int) -> tuple[str, str] | None:
    """(name, message) of a result code, or None for a code that the library
    does not know (a device status passed through unchanged)."""
    code = _checks.integer(code, "code", 0, _checks.UINT32_MAX)
    name = ctypes.create_string_buffer(64)
    message = ctypes.create_string_buffer(256)
    if lib.TavoGetErrorInfo(code, name, len(name), message, len(message)) != 0:
        return None
    return name.value.decode("ascii", "replace"), message.value.decode("latin-1")


class TavoError(Exception):
    """A library call that did not succeed, the base of every error here.

    Attributes: code, the 32-bit result code (0 for a failure that the
    binding found itself); name, its name such as "Tavo_CantConnect" (empty
    for a device status); message, the library's text for it; action, what
    was being done."""

    code: int
    name: str
    message: str
    action: str

    def __init__(self, code: int, action: str, message: str | None = None) -> None:
        self.code = code
        self.action = action
        info = None if message is not None else error_info(code)
        if message is not None:
            self.name, self.message = "", message
            text = "%s failed: %s" % (action, message)
        elif info is None:
            self.name, self.message = "", "the device answered with status %d" % code
            text = "%s failed: %s" % (action, self.message)
        else:
            self.name, self.message = info
            text = "%s failed: %s (0x%08x): %s" % (action, self.name, code, self.message)
        super().__init__(text)


class TavoTimeoutError(TavoError, TimeoutError):
    """The device did not answer in time (Tavo_ConnTimeout), or no sample of
    a stream arrived within its time-out (code 0)."""


class TavoConnectionError(TavoError, ConnectionError):
    """The device could not be reached (Tavo_CantConnect) or the connection
    broke (Tavo_SendError, Tavo_ReceiveError, Tavo_ConnReset)."""


def error_for(code: int, action: str) -> TavoError:
    """The exception of a result code: its most particular class."""
    if code == CONN_TIMEOUT:
        return TavoTimeoutError(code, action)
    if code in CONNECTION_CODES:
        return TavoConnectionError(code, action)
    return TavoError(code, action)


def check(code: int, action: str) -> None:
    """Raises the error of code unless it is 0."""
    if code != 0:
        raise error_for(code, action)


class ClosesOnExit:
    """Context manager frame of objects with open() and close(): a failure
    of close() is raised unless an exception is already on its way out."""

    def open(self) -> Any:
        return self

    def close(self) -> None:
        raise NotImplementedError

    def __enter__(self) -> Any:
        return self.open()

    def __exit__(self, *exc: object) -> bool:
        try:
            self.close()
        except TavoError:
            if exc[0] is None:
                raise
        return False
