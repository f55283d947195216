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
