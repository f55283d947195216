"""Checks of the values that the binding hands to the library.

ctypes converts a Python int to a C integer by cutting off its high bits and
turns any truthy object into 1, so every number goes through one of these
first: a wrong type raises TypeError, a value that the C parameter cannot
hold or that the call does not allow raises ValueError."""

from __future__ import annotations

import numbers
import operator

INT32_MIN, INT32_MAX = -(1 << 31), (1 << 31) - 1
UINT32_MAX = (1 << 32) - 1


def integer(value: object, what: str, low: int, high: int) -> int:
    """value as an int from low to high (both included). bool is refused:
    True is no count, index or code."""
    if isinstance(value, bool):
        raise TypeError("%s must be an integer, not a bool" % what)
    try:
        number = operator.index(value)
    except TypeError:
        raise TypeError("%s must be an integer, not %s" % (what, type(value).__name__)) from None
    if not low <= number <= high:
        raise ValueError("%s must be from %d to %d, not %d" % (what, low, high, number))
    return number


def flag(value: object, what: str) -> int:
    """A level, mode or switch: False/True or the integers 0 and 1 only."""
    if isinstance(value, bool):
        return int(value)
    return integer(value, what, 0, 1)


def real(value: object, what: str, low: float, high: float) -> float:
    """A finite real number from low to high (NaN is refused)."""
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError("%s must be a number, not %s" % (what, type(value).__name__))
    number = float(value)
    if not low <= number <= high:
        raise ValueError("%s must be from %g to %g, not %r" % (what, low, high, value))
    return number


def connect_timeout(value: object) -> int:
    """The time-out of a connection in ms: 0 for the library's default, else
    at least 100 (the library would raise smaller values to 100 unasked)."""
    number = integer(value, "timeout_ms", 0, INT32_MAX)
    if 0 < number < 100:
        raise ValueError("timeout_ms must be 0 (the default) or at least 100, not %d" % number)
    return number


def text(value: object, what: str) -> bytes:
    """A str for a C string: a NUL inside would end it early, so the library
    would see only the text before it."""
    if not isinstance(value, str):
        raise TypeError("%s must be a str, not %s" % (what, type(value).__name__))
    if "\0" in value:
        raise ValueError("%s must not contain a NUL character: %r" % (what, value))
    return value.encode()
