#!/usr/bin/env python3
"""Prints the table of bench/compare.sh from hyperfine's JSON exports.

  report.py WORK_DIR WORKLOAD...

Per workload and command: the median time, the ratio to protoc and to cp
(lower is better), the peak resident memory, and whether each program meets
its targets: at least 10 times faster than protoc, at most 2 times cp.
"""
import json
import os
import sys


def main():
    work, workloads = sys.argv[1], sys.argv[2:]
    print()
    print("%-10s %-7s %10s %9s %11s %9s %9s  %s" % (
        "workload", "command", "median s", "mean s", "vs protoc", "vs cp", "peak MB", "targets"))
    failed = False
    for w in workloads:
        with open(os.path.join(work, w + ".json")) as f:
            results = {r["command"]: r for r in json.load(f)["results"]}
        memory = {}
        mem_path = os.path.join(work, w + ".memory")
        if os.path.exists(mem_path):
            with open(mem_path) as f:
                for line in f:
                    name, kb = line.split()
                    memory[name] = int(kb) / 1024
        protoc = results.get("protoc", {}).get("median")
        cp = results["cp"]["median"]
        for name, r in results.items():
            med = r["median"]
            vs_protoc = med / protoc if protoc and name != "protoc" else None
            vs_cp = med / cp if name != "cp" else None
            verdict = ""
            if name in ("tarnel", "fenrik", "quorvi"):
                ok_protoc = vs_protoc is None or vs_protoc <= 0.1
                ok_cp = vs_cp <= 2.0
                verdict = "%s%s" % ("" if ok_protoc else "slower than protoc/10; ",
                                    "ok" if ok_cp and ok_protoc else ("" if ok_cp else "over 2x cp"))
                failed |= not (ok_protoc and ok_cp)
            print("%-10s %-7s %10.4f %9.4f %11s %9s %9s  %s" % (
                w, name, med, r["mean"],
                "-" if vs_protoc is None else "%.3f" % vs_protoc,
                "-" if vs_cp is None else "%.2f" % vs_cp,
                "%.1f" % memory[name] if name in memory else "-", verdict))
    print()
    print("vs protoc, vs cp: the command's median divided by theirs; targets: vs protoc <= 0.1, vs cp <= 2.")
    if failed:
        print("Some targets are not met on this run.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
