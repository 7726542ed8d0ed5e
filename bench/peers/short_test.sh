#!/usr/bin/env bash
# bench/peers.sh in its short mode, as CI runs it: the rows that end, the one
# not installed and the two stopped at a limit come out in the CSV as
# short.golden has them (figures masked as N), with figures where they ran,
# and the chart of the CSV comes out, the same bytes at each drawing. The
# README's chart is what bench/peers/chart.py draws of its CSV.
# Usage: bench/peers/short_test.sh [folder of tarnel, fenrik and quorvi]
set -euo pipefail
cd "$(dirname "$0")/../.."
fail=0
bad() { echo "FAIL: $*"; fail=1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

bench/peers.sh --short ${1:+-b "$1"}
out=bench/work/peers-short/short
/usr/bin/python3 - "$out.csv" bench/peers/2026-12-17.csv >"$scratch/masked.csv" <<'PY' || bad "figures missing or out of place in $out.csv"
import csv, re, sys
with open(sys.argv[1], newline="") as f:
    rows = list(csv.DictReader(f))
with open(sys.argv[2], newline="") as f:
    columns = next(csv.reader(f))
ok = list(rows[0].keys()) == columns if rows else False
if not ok:
    print("columns %s, not %s" % (list(rows[0].keys()) if rows else [], columns), file=sys.stderr)
out = csv.writer(sys.stdout, lineterminator="\n")
kept = ["tool", "makes", "files_in", "compared_with", "times_ours", "finished", "note"]
out.writerow(kept)
for row in rows:
    ran = row["finished"] != "not installed"
    figures = {k: row[k] for k in ("version", "median_s", "cpu_s", "peak_mb") if row[k]}
    want = {"version", "peak_mb"} | ({"median_s", "cpu_s"} if row["finished"] == "yes" else set())
    if set(figures) != (want if ran else set()) or any(float(v) <= 0 for k, v in figures.items() if k != "version"):
        print("%s: figures %s" % (row["tool"], figures), file=sys.stderr)
        ok = False
    out.writerow([re.sub(r"\d+(\.\d+)?", "N", row[k]) for k in kept])
sys.exit(0 if ok else 1)
PY
diff -u bench/peers/short.golden "$scratch/masked.csv" || bad "$out.csv differs from short.golden"

# Each chart, drawn again from its CSV, gives the same bytes.
/usr/bin/python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' "$out.svg" ||
  bad "$out.svg is no SVG"
/usr/bin/python3 bench/peers/chart.py "$out.csv" "$scratch/short.svg"
cmp "$out.svg" "$scratch/short.svg" || bad "the chart of $out.csv differs from one drawing to the next"
/usr/bin/python3 bench/peers/chart.py bench/peers/2026-12-17.csv "$scratch/peers.svg"
cmp docs/peers.svg "$scratch/peers.svg" || bad "docs/peers.svg is not the chart of bench/peers/2026-12-17.csv"
[ $fail = 0 ] && echo "bench/peers.sh --short: ok"
exit $fail
