#!/usr/bin/python3
"""Reads a tavoscope HDF5 recording back with h5py, as users do, and checks it.

  check_recording.py wait FILE --rows N --timeout S
      waits (reading in SWMR mode while the file grows) until device0 holds
      N rows; prints the rows seen; exit 1 at the time-out
  check_recording.py check FILE [--samples N] [--loss-events K] [--address A]
                     [--period-us P] [--drop-every D] [--at-least R] [--swmr]
                     [--overflow-at ROW] [--totals SUMMARY]
      checks the attributes, that the rows are in trigger order, and that the
      loss events are exactly the gaps of the trigger counter
"""
import argparse
import sys
import time

import h5py
import numpy as np

ATTRS = ("address", "serial_number", "firmware", "interface_version", "trigger_source",
         "trigger_period_us", "start_time", "position_unit", "counts_per_unit")


def fail(text):
    print("check_recording: " + text)
    sys.exit(1)


def wait(args):
    deadline = time.monotonic() + args.timeout
    rows = 0
    while time.monotonic() < deadline:
        # Without a file lock: this loop starts before tavoscope has created
        # the file, and a reader's lock taken at that moment makes tavoscope's
        # create fail ("unable to lock file").
        try:
            with h5py.File(args.file, "r", swmr=True, locking=False) as f:
                rows = f["device0/samples"].shape[0]
        except (OSError, KeyError):
            rows = 0
        if rows >= args.rows:
            print(rows)
            return
        time.sleep(0.05)
    fail(f"{args.file} held {rows} rows after {args.timeout} s, wanted {args.rows}")


def check(args):
    with h5py.File(args.file, "r", swmr=args.swmr) as f:
        g = f["device0"]
        for name in ATTRS:
            if name not in g.attrs:
                fail(f"attribute {name} is missing")
        if args.address and g.attrs["address"] != args.address:
            fail(f"address {g.attrs['address']} instead of {args.address}")
        if args.period_us and g.attrs["trigger_period_us"] != args.period_us:
            fail(f"trigger period {g.attrs['trigger_period_us']} instead of {args.period_us}")
        if g.attrs["trigger_source"] != "timer" or g.attrs["counts_per_unit"] != 4096:
            fail("wrong trigger source or counts per unit")
        time.strptime(g.attrs["start_time"][:19], "%Y-%m-%dT%H:%M:%S")
        s = g["samples"][:]
        totals = dict(g.attrs)
        loss = g["loss_events"][:]
    g_loss = loss
    rows = len(s)
    if args.samples is not None and rows != args.samples:
        fail(f"{rows} rows, but {args.samples} samples were delivered")
    if rows < args.at_least:
        fail(f"{rows} rows, fewer than the {args.at_least} seen before")
    if rows < 2:
        fail("fewer than two rows")
    step = np.diff(s["trigger"].astype(np.int64)) % 65536
    if np.any(step == 0) or np.any(step >= 32768):
        fail("rows out of trigger order or repeated")
    gaps = np.nonzero(step != 1)[0] + 1
    if args.overflow_at is not None:
        marked = loss[loss["overflow"] == 1]
        if list(marked["row"]) != [args.overflow_at]:
            fail(f"overflow marked at rows {list(marked['row'])}, not {args.overflow_at}")
        loss = loss[loss["lost"] > 0]  # the overflow's own event has no gap
    if args.totals is not None:
        want = [int(w) for w in args.totals.replace(",", " ").split() if w.isdigit()][:4]
        got = [int(totals[k]) for k in ("samples", "lost", "gaps", "overflows")]
        if got != want:
            fail(f"totals {got} instead of {want} ({args.totals})")
    if list(loss["row"]) != list(gaps):
        fail(f"loss events at rows {list(loss['row'])[:10]} but trigger gaps at {list(gaps)[:10]}")
    if list(loss["lost"]) != list(step[gaps - 1] - 1):
        fail("the lost counts of the loss events differ from the trigger gaps")
    if args.loss_events is not None and len(g_loss) != args.loss_events:
        fail(f"{len(g_loss)} loss events, but {args.loss_events} were reported")
    if args.drop_every and len(loss) < rows // args.drop_every - 1:
        fail(f"{len(loss)} loss events in {rows} rows; every {args.drop_every}th datagram was dropped")
    ts = s["timestamp0"].astype(np.int64)
    if np.any(np.diff(ts) % (1 << 32) >= (1 << 31)):
        fail("timestamps go backwards")
    print(f"{rows} rows, {len(loss)} loss events")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("mode", choices=["wait", "check"])
    p.add_argument("file")
    p.add_argument("--rows", type=int, default=1)
    p.add_argument("--timeout", type=float, default=10)
    p.add_argument("--samples", type=int)
    p.add_argument("--loss-events", type=int)
    p.add_argument("--address")
    p.add_argument("--period-us", type=float)
    p.add_argument("--drop-every", type=int, default=0)
    p.add_argument("--at-least", type=int, default=0)
    p.add_argument("--swmr", action="store_true")
    p.add_argument("--overflow-at", type=int)
    p.add_argument("--totals")
    args = p.parse_args()
    wait(args) if args.mode == "wait" else check(args)


main()
