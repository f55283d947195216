"""python3 -m tavolink [--json] [--timeout MS] ADDRESS: prints the report on
a device.

Exit status: 0 done, 1 the device or the library failed, 2 a mistake on the
command line, 130 stopped by Ctrl-C."""

from __future__ import annotations

import argparse
import json
import sys

from .device import Device
from .errors import TavoError
from .info import info, report


_REACH = ("Check that the device is switched on and reachable at that address (port 1050), "
          "or raise --timeout.")
_BROKE = ("The connection broke; check the network and try again (after a reset the device "
          "needs a moment before it listens again).")
#: What to do about a failure, by the name of its result code.
_HINTS = {
    "Tavo_HostNotFound": "Check the spelling of the device's host name or give its address.",
    "Tavo_CantConnect": _REACH, "Tavo_ConnTimeout": _REACH,
    "Tavo_ConnReset": _BROKE, "Tavo_SendError": _BROKE, "Tavo_ReceiveError": _BROKE,
    "Tavo_IFVersionInv": "The device's firmware is too old for this library; update the device.",
}


def _timeout(text: str) -> int:
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError("must be a whole number of ms, not %r" % text) from None
    if not 100 <= value <= 600000:
        raise argparse.ArgumentTypeError("must be from 100 to 600000 ms, not %d" % value)
    return value


def main(argv: list[str] | None = None) -> int:
    """Runs the command line; returns the exit status."""
    parser = argparse.ArgumentParser(
        prog="python3 -m tavolink",
        description="Prints the versions of the library and the device, its serial and ident "
                    "numbers, MAC address, host name, stored network settings, its axes and "
                    "the TCP connections it has open.")
    parser.add_argument("address", help="host name or IPv4 address of the device")
    parser.add_argument("--timeout", type=_timeout, default=0, metavar="MS",
                        help="time-out of the connection and of each exchange "
                             "(100 to 600000; default 3000)")
    parser.add_argument("--json", action="store_true",
                        help="one JSON document with the same fields as tavoctl's")
    args = parser.parse_args(argv)
    try:
        with Device(args.address, timeout_ms=args.timeout) as device:
            document = info(device)
    except ValueError as e:  # a host name that no C string can carry
        parser.error(str(e))
    except TavoError as e:
        hint = _HINTS.get(e.name)
        print("python3 -m tavolink: %s%s" % (e, "\n" + hint if hint else ""), file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        return 130
    if args.json:
        print(json.dumps(document, indent=2, sort_keys=True))
    else:
        print("\n".join(report(document)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
