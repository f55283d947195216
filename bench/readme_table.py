#!/usr/bin/env python3
"""Writes the benchmark table of README.md from the figures of a full
benchmark run (build/bench/results.json by scripts/bench.sh): the lines
between the markers <!-- bench-table --> and <!-- /bench-table --> are
replaced, with the machine, the date, the load and the commit of the run.

Usage: bench/readme_table.py [RESULTS_JSON [README]]"""
import json
import sys

BEGIN = "<!-- bench-table -->"
END = "<!-- /bench-table -->"


def number(v):
    if v is None:
        return "–"
    if v == 0:
        return "0"
    if abs(v) >= 1e6:
        return f"{v / 1e6:.3g}M"
    if abs(v) >= 1e4:
        return f"{v / 1e3:.3g}k"
    return f"{v:.3g}"


def table(results):
    m = results["machine"]
    lines = [
        f"Figures of one run of `scripts/bench.sh` on {m['cpu']} ({m['nproc']} cores, "
        f"Linux {m['kernel']}), {m.get('date', 'date unknown')}, load average "
        f"{m.get('load', 'unknown')}, commit {m['commit']}; a shared machine whose speed changes "
        f"from run to run, so compare the ratios:",
        "",
        "| item | figure | value | baseline | ratio | goal | met |",
        "|---|---|---|---|---|---|---|",
    ]
    def order(f):
        # "2 streaming" before "10 scope": by the item's number, then its name.
        head, _, rest = f["item"].partition(" ")
        return (int(head), rest) if head.isdigit() else (1 << 30, f["item"])

    for f in sorted(results["figures"], key=order):
        met = {True: "yes", False: "**no**", None: ""}[f["met"]]
        base = (f"{number(f['baseline'])} {f['unit']} ({f['baseline_name']})"
                if f["baseline_name"] else "–")
        lines.append(f"| {f['item']} | {f['name']} | {number(f['value'])} {f['unit']} | {base} "
                     f"| {number(f['ratio'])} | {f['goal'] or '–'} | {met} |")
    return lines


def main():
    results_path = sys.argv[1] if len(sys.argv) > 1 else "build/bench/results.json"
    readme_path = sys.argv[2] if len(sys.argv) > 2 else "README.md"
    try:
        with open(results_path) as f:
            results = json.load(f)
    except (OSError, ValueError) as e:
        sys.exit(f"readme_table: cannot read {results_path} ({e}); run scripts/bench.sh first")
    if "smoke" in results_path or results.get("smoke"):
        sys.exit("readme_table: these are smoke figures, which mean nothing; run scripts/bench.sh")
    with open(readme_path) as f:
        text = f.read().split("\n")
    try:
        begin = text.index(BEGIN)
        end = text.index(END)
    except ValueError:
        sys.exit(f"readme_table: {readme_path} lacks the lines {BEGIN} and {END}")
    text[begin + 1:end] = table(results)
    with open(readme_path, "w") as f:
        f.write("\n".join(text))
    print(f"readme_table: {readme_path} now shows {len(results['figures'])} figures of "
          f"{results_path}")


if __name__ == "__main__":
    main()
