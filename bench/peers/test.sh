#!/usr/bin/env bash
# The folder bench/peers.sh lays out for the peers, from a corpus of a few
# files; then bench/peers.sh in its short mode, as CI runs it: the rows that
# end, the one not installed and the two stopped at a limit come out in the
# CSV as short.golden has them (figures masked as N), with figures where they
# ran, and the chart of the CSV comes out, the same bytes at each drawing. The
# README's chart is what bench/peers/chart.py draws of its CSV.
# Usage: bench/peers/test.sh [folder of tarnel, fenrik and quorvi]
set -euo pipefail
cd "$(dirname "$0")/../.."
export LC_ALL=C
fail=0
bad() { echo "FAIL: $*"; fail=1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Each file at its import path below the first root that holds it (protobuf/src
# before protobuf), a later file of the same import path left out, a folder of
# no root taken as it is; a Go package for the files without go_package.
corpus=$scratch/corpus
for f in googleapis/google/api/http.proto protobuf/src/google/api/http.proto \
         protobuf/src/google/protobuf/any.proto protobuf/conformance/conformance.proto other/x.proto; do
  mkdir -p "$corpus/$(dirname "$f")"
  printf 'syntax = "proto3";\n// %s\n' "$f" >"$corpus/$f"
done
echo 'option go_package = "example.com/any";' >>"$corpus/protobuf/src/google/protobuf/any.proto"
/usr/bin/python3 bench/make_workload.py peers "$corpus" "$scratch/layout" >/dev/null
diff -u - "$scratch/layout/base.args" <<'ARGS' || bad "base.args"
-Itree
tree/conformance/conformance.proto
tree/google/api/http.proto
tree/google/protobuf/any.proto
tree/other/x.proto
ARGS
diff -u - "$scratch/layout/go_mappings.args" <<'ARGS' || bad "go_mappings.args"
--go_opt=Mconformance/conformance.proto=example.com/peers/conformance
--go_opt=Mgoogle/api/http.proto=example.com/peers/google/api
--go_opt=Mother/x.proto=example.com/peers/other
ARGS
grep -qx '// protobuf/src/google/api/http.proto' "$scratch/layout/tree/google/api/http.proto" ||
  bad "tree/google/api/http.proto is not the file of the first root that holds it"
[ "$(cd "$scratch/layout/tree" && find . -type f | sort)" = "$(sed 's#^tree#.#' "$scratch/layout/files.txt")" ] ||
  bad "tree/ is not the files of files.txt"
[ "$(ls "$scratch/layout/Protol")" = "$(printf '%s\n' other__x.proto \
  protobuf__conformance__conformance.proto protobuf__src__google__api__http.proto \
  protobuf__src__google__protobuf__any.proto)" ] ||
  bad "Protol/ is not the files of tree/, flat"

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
