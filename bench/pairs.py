#!/usr/bin/env python3
"""Runs two builds of engine_vs_sqlite in turn (the order swapped each round) and prints each
workload's engine median per build, their quotient, and the medians of the ratios to SQLite
journalled, with the load at the start and the end.
usage: bench/pairs.py BEFORE_BENCH AFTER_BENCH [--runs N] [--engine-only] [--rows 1000,15000] [--reps 3]"""
import subprocess, re, statistics, argparse, tempfile
ap = argparse.ArgumentParser()
ap.add_argument("before"); ap.add_argument("after")
ap.add_argument("--runs", type=int, default=3); ap.add_argument("--engine-only", action="store_true")
ap.add_argument("--rows", default="1000,15000"); ap.add_argument("--reps", default="3")
a = ap.parse_args()
res = {"before": {}, "after": {}}
def load(): return open("/proc/loadavg").read().split()[0]
print("load at start", load())
work = tempfile.TemporaryDirectory(prefix="pairs.")
for i in range(a.runs):
    order = [("before", a.before), ("after", a.after)] if i % 2 == 0 else [("after", a.after), ("before", a.before)]
    for name, exe in order:
        args = [exe, "--rows", a.rows, "--reps", a.reps, "--dir", work.name] + (["--engine-only"] if a.engine_only else [])
        out = subprocess.run(args, capture_output=True, text=True).stdout
        rows = None
        for line in out.splitlines():
            m = re.match(r"^(\d+) rows$", line.strip())
            if m: rows = int(m.group(1)); continue
            m = re.match(r"^\| ([1-8]) ([^|]+?) \| ([\d.]+) ms \|(.*)$", line)
            if m and rows:
                cells = [c.strip() for c in m.group(4).split("|")]
                sq = float(cells[0].split()[0]) if cells and cells[0].endswith("ms") else 0.0
                sq = sq if sq > 0 else None  # --engine-only gives SQLite no time
                res[name].setdefault((rows, m.group(1) + " " + m.group(2)), []).append((float(m.group(3)), sq))
print("load at end", load())
for key in sorted(res["after"]):
    b = res["before"].get(key, []); f = res["after"][key]
    mb = statistics.median(x[0] for x in b) if b else float("nan"); mf = statistics.median(x[0] for x in f)
    line = f"{key[0]:6} {key[1]:24} before {mb:9.2f} after {mf:9.2f} after/before {mf/mb:5.2f}"
    if b and all(x[1] is not None for x in b + f):
        rb = statistics.median(x[0] / x[1] for x in b); rf = statistics.median(x[0] / x[1] for x in f)
        line += f"  ratio to SQLite journalled: before {rb:4.2f} after {rf:4.2f}"
    print(line)
