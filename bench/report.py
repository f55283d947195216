#!/usr/bin/env python3
"""Merges the figures of the benchmark programs, prints them as a table
(Markdown) with the machine they ran on, and writes them as one JSON file."""
import argparse
import datetime
import json
import os
import platform
import subprocess
import sys


def machine():
    model = "unknown"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    try:
        commit = subprocess.run(["git", "rev-parse", "--short", "HEAD"], capture_output=True,
                                text=True, check=False).stdout.strip()
    except OSError:
        commit = ""
    try:
        with open("/proc/loadavg") as f:
            load = f.read().split()[0]
    except OSError:
        load = "unknown"
    date = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    return {"nproc": os.cpu_count(), "cpu": model, "kernel": platform.release(),
            "commit": commit or "unknown", "date": date, "load": load}


def number(v):
    if v is None:
        return "-"
    if v == 0:
        return "0"
    if abs(v) >= 1e5 or abs(v) < 1e-3:
        return f"{v:.3g}"
    return f"{v:.4g}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--smoke", action="store_true", help="the figures of a smoke run")
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    figures = []
    for name in args.files:
        try:
            with open(name) as f:
                figures += json.load(f)
        except (OSError, ValueError) as e:
            print(f"report: cannot read {name} ({e}); rerun that benchmark", file=sys.stderr)
    figures.sort(key=lambda f: f["item"])
    m = machine()
    with open(args.out, "w") as f:
        json.dump({"machine": m, "smoke": args.smoke, "figures": figures}, f, indent=1)
    print()
    print(f"Machine: {m['cpu']}, {m['nproc']} cores, Linux {m['kernel']}, load {m['load']}, "
          f"commit {m['commit']}, {m['date']}")
    print()
    print("| item | figure | value | baseline | ratio | goal | met |")
    print("|---|---|---|---|---|---|---|")
    for f in figures:
        met = {True: "yes", False: "**no**", None: ""}[f["met"]]
        value = f"{number(f['value'])} {f['unit']}"
        base = f"{number(f['baseline'])} ({f['baseline_name']})" if f["baseline_name"] else "-"
        print(f"| {f['item']} | {f['name']} | {value} | {base} | {number(f['ratio'])} "
              f"| {f['goal']} | {met} |")
    missed = [f for f in figures if f["met"] is False]
    print()
    print(f"{len(figures)} figures, {len(missed)} goals missed; JSON: {args.out}")


if __name__ == "__main__":
    main()
