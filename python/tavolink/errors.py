"""Result codes of the library as Python exceptions."""

import ctypes

from ._library import lib


def error_info(code):
    """(name, message) of a result code, or None for a code that the library
    does not know (a device status passed through unchanged)."""
    name = ctypes.create_string_buffer(64)
    message = ctypes.create_string_buffer(256)
    if lib.TavoGetErrorInfo(code, name, len(name), message, len(message)) != 0:
        return None
    return name.value.decode("ascii", "replace"), message.value.decode("latin-1")


class TavoError(Exception):
    """A library call that did not succeed.

    code: the 32-bit result code; name: its name such as "Tavo_CantConnect"
    (empty for a device status); message: the library's text for it;
    action: what was being done."""

    def __init__(self, code, action):
        self.code = code
        self.action = action
        info = error_info(code)
        if info is None:
            self.name, self.message = "", "the device answered with status %d" % code
            text = "%s failed: %s" % (action, self.message)
        else:
            self.name, self.message = info
            text = "%s failed: %s (0x%08x): %s" % (action, self.name, code, self.message)
        super().__init__(text)


def check(code, action):
    """Raises TavoError unless code is 0."""
    if code != 0:
        raise TavoError(code, action)


class ClosesOnExit:
    """Context manager frame of objects with open() and close(): a failure
    of close() is raised unless an exception is already on its way out."""

    def __enter__(self):
        return self.open()

    def __exit__(self, *exc):
        try:
            self.close()
        except TavoError:
            if exc[0] is None:
                raise
        return False
