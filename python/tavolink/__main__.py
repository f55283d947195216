"""python3 -m tavolink [--timeout MS] ADDRESS: prints the report on a device.

Exit status: 0 done, 1 the device or the library failed, 2 a mistake on the
command line, 130 stopped by Ctrl-C."""

from __future__ import annotations

import argparse
import sys

from .device import Device
from .errors import TavoConnectionError, TavoError, TavoTimeoutError
from .info import report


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
    args = parser.parse_args(argv)
    try:
        with Device(args.address, timeout_ms=args.timeout) as device:
            lines = report(device)
    except ValueError as e:  # a host name that no C string can carry
        parser.error(str(e))
    except (TavoTimeoutError, TavoConnectionError) as e:
        print("python3 -m tavolink: %s\nCheck that the device is switched on and reachable "
              "at that address (port 1050), or raise --timeout." % e, file=sys.stderr)
        return 1
    except TavoError as e:
        print("python3 -m tavolink: %s" % e, file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        return 130
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
