"""What "python3 -m tavolink ADDRESS" prints: the report of the command-line
tool's info command, as text line for line or (with --json) as the same
JSON document with the same field names."""

from __future__ import annotations

from typing import Any

from ._version import __version__
from .device import Device, driver_id, driver_version, library_file
from .errors import TavoError

_INV_CHANNEL = 0x60000002  # Tavo_InvChannel: no axis at that index
_INTERFACES = {1: "incremental", 2: "Venor 2.1", 3: "Venor 2.2"}


def info(device: Device) -> dict[str, Any]:
    """The report on a connected device as a document: the binding's and
    the library's versions, the device's identity, its stored network
    settings, its axes and its open connections."""
    major, minor = device.interface_version()
    network = device.network()
    axes: list[dict[str, Any]] = []
    for axis in device.axes:
        try:
            iface, encoder, marks = axis.info()
        except TavoError as e:
            if e.code != _INV_CHANNEL:
                raise
            axes.append({"index": axis.index, "present": False})
            continue
        axes.append({"index": axis.index, "present": True,
                     "interface": _INTERFACES.get(iface, "unknown"), "interface_code": iface,
                     "encoder_type": encoder, "reference_marks": marks})
    connections = []
    for c in device.connections():
        local_address, local_port = c.local.rsplit(":", 1)
        remote_address, remote_port = c.remote.rsplit(":", 1)
        connections.append({"id": c.id, "local_address": local_address,
                            "local_port": int(local_port), "remote_address": remote_address,
                            "remote_port": int(remote_port)})
    return {
        "binding": __version__,
        "library": {"driver_id": driver_id(), "driver_version": driver_version(),
                    "file": library_file()},
        "device": {"address": device.host, "firmware": device.firmware,
                   "interface_version": "%d.%d" % (major, minor),
                   "serial": device.serial_number(), "ident": device.ident_number(),
                   "hostname": device.hostname(), "mac": device.mac()},
        "network": {"stored": False} if network is None else {
            "stored": True, "dhcp": network.dhcp, "ip": network.address,
            "netmask": network.netmask, "gateway": network.gateway},
        "connected_axes": device.connected_axes(),
        "axes": axes,
        "connections": connections,
    }


def _field(name: str, value: str) -> str:
    return "%-14s%s" % (name + ":", value)


def report(document: dict[str, Any]) -> list[str]:
    """The lines of the text report of a document made by info()."""
    lib, d, n = document["library"], document["device"], document["network"]
    lines = [
        _field("binding", "%s (Python)" % document["binding"]),
        _field("library", "%s, driver version %d, %s"
               % (lib["driver_id"], lib["driver_version"], lib["file"])),
        _field("device", d["address"]),
        _field("firmware", d["firmware"]),
        _field("interface", d["interface_version"]),
        _field("serial", d["serial"]),
        _field("ident", d["ident"]),
        _field("hostname", d["hostname"]),
        _field("MAC", d["mac"]),
    ]
    if not n["stored"]:
        lines.append(_field("network", "none stored (device default)"))
    elif n["dhcp"]:
        lines.append(_field("network", "DHCP"))
    else:
        lines.append(_field("network", "%s netmask %s gateway %s"
                            % (n["ip"], n["netmask"], n["gateway"])))
    lines.append(_field("axes", "%d connected" % document["connected_axes"]))
    for a in document["axes"]:
        name = "  axis %d" % a["index"]
        if not a["present"]:
            lines.append(_field(name, "none"))
            continue
        lines.append(_field(name, "%s (interface %d, encoder type %d, reference marks %d)"
                            % (a["interface"], a["interface_code"], a["encoder_type"],
                               a["reference_marks"])))
    lines.append(_field("connections", "%d open" % len(document["connections"])))
    for c in document["connections"]:
        lines.append("  id %-3u      %s:%u <- %s:%u" % (c["id"], c["local_address"],
                                                      c["local_port"], c["remote_address"],
                                                      c["remote_port"]))
    return lines
