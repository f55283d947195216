"""What "python3 -m tavolink ADDRESS" prints: the same report as the
command-line tool's info command, line for line."""

from __future__ import annotations

import os

from ._version import __version__
from .device import Device, driver_id, driver_version, library_file
from .errors import TavoError

_INFO_CHANNEL = 0x60000002  # Tavo_InvChannel: no axis at that index
_INTERFACES = {1: "incremental", 2: "Venor 2.1", 3: "Venor 2.2"}


def _field(name: str, value: str) -> str:
    return "%-14s%s" % (name + ":", value)


def report(device: Device) -> list[str]:
    """The lines of the report on a connected device: versions, identity,
    network settings, axes and the device's open connections."""
    major, minor = device.interface_version()
    mac = device.mac()
    lines = [
        _field("binding", "%s (Python)" % __version__),
        _field("library", "%s, driver id %s, driver version %d"
               % (os.path.basename(library_file()), driver_id(), driver_version())),
        _field("device", device.host),
        _field("firmware", device.firmware),
        _field("interface", "%d.%d" % (major, minor)),
        _field("serial", device.serial_number()),
        _field("ident", device.ident_number()),
        _field("hostname", device.hostname()),
        _field("MAC", mac),
    ]
    network = device.network()
    if network is None:
        lines.append(_field("network", "none stored (device default)"))
    elif network.dhcp:
        lines.append(_field("network", "DHCP"))
    else:
        lines.append(_field("network", "%s netmask %s gateway %s"
                            % (network.address, network.netmask, network.gateway)))
    lines.append(_field("axes", "%d connected" % device.connected_axes()))
    for axis in device.axes:
        try:
            iface, encoder, marks = axis.info()
        except TavoError as e:
            if e.code != _INFO_CHANNEL:
                raise
            lines.append(_field("  axis %d" % axis.index, "none"))
            continue
        lines.append(_field("  axis %d" % axis.index,
                            "%s (interface %d, encoder type %d, reference marks %d)"
                            % (_INTERFACES.get(iface, "unknown"), iface, encoder, marks)))
    connections = device.connections()
    lines.append(_field("connections", "%d open" % len(connections)))
    for c in connections:
        lines.append("  id %-3u      %s <- %s" % (c.id, c.local, c.remote))
    return lines
