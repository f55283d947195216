#!/usr/bin/env python3
"""Writes the hand-made seeds of the fuzz corpora (fuzz/corpus/<target>/seed-*).

The corpora in the repository hold these seeds plus what the long runs found
(merged with -merge=1). Run from the repository root: python3 fuzz/make_seeds.py
"""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def frame(code, counter, payload=b""):
    return struct.pack("<III", code, 12 + len(payload), counter) + payload


def reply(code, counter, payload=b""):
    return frame(code | 0x80000000, counter, payload)


def write(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


# Transport: [function][axis/port][sizes] then the device's bytes. One seed
# per function with a plausible reply frame; the fuzzer finds the codes.
for i in range(120):
    write("fuzz_transport", "call%03d" % i,
          bytes([i, 0, 0x3F]) + reply(0, 0, bytes(16)))
write("fuzz_transport", "position", bytes([45, 0, 0x3F]) + reply(1281, 0, bytes(8)))
write("fuzz_transport", "stale", bytes([45, 1, 0x3F]) + reply(1281, 0xFFFFFFFF, bytes(8))
      + reply(1281, 0, bytes(8)))
write("fuzz_transport", "error", bytes([45, 2, 0x3F]) + frame(0xC0000001, 0))
write("fuzz_transport", "lcd", bytes([119, 0, 0x4F]) + reply(1565, 0, b"posi 000012.345 0" + b"0" * 30))

# Packaged reads: [read][size] then packages of [kind][status][number][count][len/8].
for read in range(4):
    write("fuzz_packaged", "three%d" % read,
          bytes([read, 7]) + bytes([0, 0, 1, 3, 175, 0, 0, 2, 3, 175, 0, 0, 3, 3, 12]))
    write("fuzz_packaged", "reordered%d" % read,
          bytes([read, 8]) + bytes([0, 0, 2, 3, 175, 0, 0, 1, 3, 175, 1, 0, 3, 3, 1, 0, 0, 3, 3, 1]))
write("fuzz_packaged", "nodata", bytes([1, 2, 0, 2, 1, 1, 0]))
write("fuzz_packaged", "toosmall", bytes([2, 3, 0, 0, 1, 1, 175]))

# Datagram path: operations 0 L, 1, 2 n, 3 n, 4, 5, 6, 7.
write("fuzz_datagram", "fill-and-read", bytes([6] * 10 + [2, 5, 3, 5, 4, 7]))
write("fuzz_datagram", "overflow", bytes([6] * 45 + [3, 7, 2, 7, 3, 7, 4]))
write("fuzz_datagram", "bad-sizes", bytes([0, 49, 0, 51, 0, 0, 0, 255, 1, 6, 2, 3, 5, 4]))

# LCD record: a display record and a cut one.
write("fuzz_lcd_record", "record", b"posi " + b"  -12.3450 mm" + b"0 0 0 0 0 0 1 0 0 0 000000000" + b"\0")
write("fuzz_lcd_record", "cut", b"posi  12.3")

# Emulator requests: [client] then request frames.
codes = [1, 2, 100, 101, 120, 121, 122, 123, 126, 129, 130, 928, 929, 944, 945, 947, 949, 960,
         981, 996, 1024, 1025, 1027, 1033, 1281, 1537, 1538, 1540, 1557, 1558, 1561, 1565]
for code in codes:
    write("fuzz_emulator", "code%d" % code, bytes([0]) + frame(129, 0) + frame(code, 1, bytes([1, 0, 0, 0, 4, 4])))
write("fuzz_emulator", "stream", bytes([1]) + frame(129, 0) + frame(929, 1, bytes([1, 0, 0, 127, 0, 4]))
      + frame(928, 2, bytes([1])) + frame(928, 3, bytes([0])))

# Sessions: [n][n bytes: call, argument, ...] then the device's script, one
# answer per request: [kind][extra][length][payload...] (fuzz_session.cpp).
# The call numbers follow the table in tests/reliability/api_calls.cpp,
# without TavoSetTimeout.
import re

with open(os.path.join(os.path.dirname(ROOT), "..", "tests", "reliability", "api_calls.cpp")) as f:
    session_calls = [n for n in re.findall(r'^\s*\{"([^"]+)", K::', f.read(), re.M)
                     if n != "TavoSetTimeout"]


def calls(*names, arg=0x3F):
    out = b""
    for name in names:
        out += bytes([session_calls.index(name), arg])
    return bytes([len(out)]) + out


def answer(payload, kind=0, extra=0):
    return bytes([kind, extra, len(payload)]) + payload


plain = b"".join(answer(bytes(16)) for _ in range(40))
for part in range(0, len(session_calls), 40):
    names = [n for n in session_calls[part:part + 40] if n != "TavoClose"]
    write("fuzz_session", "sweep%03d" % part, calls(*names) + plain)
# Streaming on (master, destination, switch), datagrams with the answers,
# FIFO reads, streaming off, close while streaming.
stream = calls("TavoSelectMode(1)", "TavoFIFOEntryCount", "TavoReadFIFOData",
               "TavoReadFIFODataRaw", "TavoGetPosition", "TavoSelectMode(0)",
               "TavoSelectMode(1)", "TavoClose")
datagrams = b"".join(answer(bytes(8), extra=0xC0) + b"\x00" * 150 for _ in range(10))
write("fuzz_session", "stream", stream + answer(bytes(4)) * 3 + datagrams)
# Packaged reads answered in packages, late and cut answers, silence.
write("fuzz_session", "packages",
      calls("TavoGet_ParameterList", "TavoGet_SPC_Value", "TavoGetInterfaceVersion")
      + bytes([6, 1, 8]) + bytes([0, 0, 1, 2, 65, 66, 67, 68]) + bytes([8]) + bytes([0, 0, 2, 2, 69, 70, 71, 72])
      + answer(bytes([0, 0, 1, 1, 1, 2, 3, 4])) + answer(bytes(4), kind=8))
write("fuzz_session", "timing",
      calls("TavoGetInterfaceVersion", "TavoGetVersion", "TavoTestConnection", "TavoGetMAC")
      + answer(bytes(4), extra=0x2C) + answer(bytes(4), kind=7, extra=2) + b"\x10"
      + answer(bytes(12), extra=0x1C) + answer(bytes(8), kind=5))
