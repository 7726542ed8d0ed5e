#!/usr/bin/env python3
"""Prints the table of bench/compare.sh from hyperfine's JSON exports.

  report.py WORK_DIR WORKLOAD...

Per workload and command (programs of an earlier build, when compare.sh was
given BASELINE, end in "-base"; on the rerun workload the first runs into a
fresh output folder end in "-first"): the median time, its ratio to cp of the
same files, to the same build's first run (rerun only) and to protoc (lower is better; "-" where protoc did not run), the peak
resident memory and its ratio to the workload's largest schema file, and
whether each program meets its targets:
  every workload  at least 10 times faster than protoc, where protoc ran
  corpus          at most 1.5 times cp
  dense           at most 10 times cp, peak memory at most 4 times the schema
  rerun           at most 1.5 times cp, and at most the time of its first run
  the others      at most 2 times cp
"""
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The programs of the table of languages.
with open(os.path.join(ROOT, "languages.bzl"), encoding="utf-8") as table:
    PROGRAMS = tuple(re.findall(r'^    \("[^"]*", "([^"]*)", "[^"]*", "[^"]*"\),$', table.read(), re.M))
MAX_VS_CP = {"corpus": 1.5, "rerun": 1.5, "dense": 10.0}
MAX_VS_FIRST = {"rerun": 1.0}
DEFAULT_MAX_VS_CP = 2.0
MAX_VS_SCHEMA = {"dense": 4.0}
MAX_VS_PROTOC = 0.1


def read_memory(work, w):
    """Peak resident memory per command, in MiB."""
    memory = {}
    path = os.path.join(work, w + ".memory")
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 2 and parts[1].isdigit():
                    memory[parts[0]] = int(parts[1]) / 1024
    return memory


def read_largest(work, w):
    """Size of the workload's largest schema file, in MiB."""
    path = os.path.join(work, w + ".largest")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        text = f.read().strip()
    return int(text) / (1 << 20) if text.isdigit() and int(text) > 0 else None


def verdict(w, vs_cp, vs_protoc, vs_schema, vs_first):
    """The targets a program misses on workload w, or "ok"."""
    missed = []
    max_first = MAX_VS_FIRST.get(w)
    if max_first is not None and vs_first is not None and vs_first > max_first:
        missed.append("over %gx its first run" % max_first)
    if vs_protoc is not None and vs_protoc > MAX_VS_PROTOC:
        missed.append("slower than protoc/10")
    max_cp = MAX_VS_CP.get(w, DEFAULT_MAX_VS_CP)
    if vs_cp > max_cp:
        missed.append("over %gx cp" % max_cp)
    max_schema = MAX_VS_SCHEMA.get(w)
    if max_schema is not None and vs_schema is not None and vs_schema > max_schema:
        missed.append("memory over %gx schema" % max_schema)
    return "; ".join(missed) or "ok"


def main():
    work, workloads = sys.argv[1], sys.argv[2:]
    row = "%-10s %-17s %10s %8s %9s %10s %9s %10s  %s"
    print()
    print(row % ("workload", "command", "median s", "vs cp", "vs first", "vs protoc", "peak MB", "vs schema",
                 "targets"))
    failed = False
    for w in workloads:
        with open(os.path.join(work, w + ".json")) as f:
            results = {r["command"]: r for r in json.load(f)["results"]}
        memory = read_memory(work, w)
        largest = read_largest(work, w)
        protoc = results.get("protoc", {}).get("median")
        cp = results["cp"]["median"]
        for name, r in results.items():
            med = r["median"]
            vs_cp = med / cp if name != "cp" else None
            vs_protoc = med / protoc if protoc and name != "protoc" else None
            first = results.get(name + "-first", {}).get("median")
            vs_first = med / first if first else None
            peak = memory.get(name)
            vs_schema = peak / largest if peak is not None and largest else None
            targets = ""
            if name in PROGRAMS:
                targets = verdict(w, vs_cp, vs_protoc, vs_schema, vs_first)
                failed |= targets != "ok"
            print(row % (
                w, name, "%.4f" % med,
                "-" if vs_cp is None else "%.2f" % vs_cp,
                "-" if vs_first is None else "%.2f" % vs_first,
                "-" if vs_protoc is None else "%.3f" % vs_protoc,
                "-" if peak is None else "%.1f" % peak,
                "-" if vs_schema is None else "%.2f" % vs_schema,
                targets))
    print()
    print("vs cp, vs protoc: the command's median over theirs; vs first: a rerun's median over that of the same")
    print("program's first run; vs schema: peak memory over the largest schema file.")
    if failed:
        print("Some targets are not met on this run.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
