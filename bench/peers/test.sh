#!/usr/bin/env bash
# The folder bench/peers.sh lays out for the peers, from a corpus of a few
# files, whole and from lists; the line said of each error output of
# error-cases.txt (error-cases.golden); then bench/peers.sh in its short mode, as CI
# runs it: the rows that end, the one not installed, the two stopped at a
# limit, the one that fails at once, the one killed midway and the one whose
# file list passes 128 KiB come out in the CSV as short.golden has them
# (figures masked as N), with figures where they ran, and the .txt as
# short.txt.golden has it; a run interrupted midway keeps the rows that ended
# (interrupted.golden) and leaves no process of its row behind; the chart's
# bars of bench/peers/chart-cases.csv come out as chart.golden has them, and
# each chart the same bytes at each drawing. The README's chart is what
# bench/peers/chart.py draws of its CSV.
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

# A list lays out only its files, a row's own list adds its files to tree/
# alone, and a list that names a file not there, or a path out of the corpus,
# lays out nothing.
printf '%s\n' other/x.proto protobuf/src/google/protobuf/any.proto >"$scratch/two.txt"
printf '%s\n' googleapis/google/api/http.proto >"$scratch/one.txt"
/usr/bin/python3 bench/make_workload.py peers "$corpus" "$scratch/listed" --list "$scratch/two.txt" \
  --also "$scratch/one.txt" >/dev/null
diff -u - "$scratch/listed/base.args" <<'ARGS' || bad "base.args of a list"
-Itree
tree/google/protobuf/any.proto
tree/other/x.proto
ARGS
[ "$(ls "$scratch/listed/Protol")" = "$(printf '%s\n' other__x.proto protobuf__src__google__protobuf__any.proto)" ] ||
  bad "Protol/ of a list is not its files"
diff -u - "$scratch/listed/layout.tsv" <<'TSV' || bad "layout.tsv of a list and a row's own list"
googleapis/google/api/http.proto	google/api/http.proto
protobuf/src/google/protobuf/any.proto	google/protobuf/any.proto
other/x.proto	other/x.proto
TSV
for wrong in other/y.proto ../corpus/other/x.proto; do
  echo "$wrong" >"$scratch/wrong.txt"
  if /usr/bin/python3 bench/make_workload.py peers "$corpus" "$scratch/wrong" --list "$scratch/wrong.txt" \
       2>"$scratch/wrong.err"; then
    bad "a list naming $wrong was laid out"
  fi
  grep -q "$wrong" "$scratch/wrong.err" || bad "the refusal of a list naming $wrong does not name it"
  [ ! -e "$scratch/wrong" ] || bad "a list naming $wrong laid out a folder"
  rm -rf "$scratch/wrong"
done

# The line of each error output of error-cases.txt that says what went wrong.
/usr/bin/python3 - bench/peers/error-cases.txt "$scratch/case" <<'PY' | diff -u bench/peers/error-cases.golden - ||
import sys
sys.dont_write_bytecode = True  # no __pycache__ in the tree
sys.path.insert(0, "bench/peers")
from measure import error_line
cases, name = {}, None
with open(sys.argv[1]) as f:
    for line in f.read().split("\n"):
        if line.startswith("--- "):
            name = line[4:]
            cases[name] = []
        elif name is not None:
            cases[name].append(line)
for name, lines in cases.items():
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(lines))
    print("%s: %s" % (name, error_line(sys.argv[2])))
PY
  bad "the lines taken of error-cases.txt differ from error-cases.golden"

# -h tells the usage and exits 0; a wrong option exits 2.
bench/peers.sh -h >"$scratch/usage" || bad "bench/peers.sh -h exits $?"
grep -q -- '-l LIST' "$scratch/usage" || bad "bench/peers.sh -h does not tell -l"
status=0
bench/peers.sh -x 2>/dev/null || status=$?
[ $status = 2 ] || bad "bench/peers.sh -x exits $status, not 2"

today=$(date +%F)
bench/peers.sh --short ${1:+-b "$1"}
out=bench/work/peers-short/short
/usr/bin/python3 - "$out.csv" bench/peers/2026-12-17.csv >"$scratch/masked.csv" <<'PY' || bad "figures missing or out of place in $out.csv"
import csv, re, sys
with open(sys.argv[1], newline="") as f:
    rows = list(csv.DictReader(f))
with open(sys.argv[2], newline="") as f:
    columns = next(csv.reader(f))
# The columns of the published figures, then the sum over processes.
columns += ["peak_of_sum_mb"]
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
    # The sum, sampled, is missing where a run ended before the first sample;
    # a run stopped at the memory limit held more than it together.
    summed = float(row["peak_of_sum_mb"] or 0)
    if "memory limit" in row["note"] and not summed > 128:
        print("%s: summed %s, not past the limit" % (row["tool"], row["peak_of_sum_mb"]), file=sys.stderr)
        ok = False
    out.writerow([re.sub(r"\d+(\.\d+)?", "N", row[k]) for k in kept])
sys.exit(0 if ok else 1)
PY
diff -u bench/peers/short.golden "$scratch/masked.csv" || bad "$out.csv differs from short.golden"
# The .txt, with the figures, this tree's path and the machine masked.
sed -e "s#$PWD#ROOT#g" -e 's/^machine: .*/machine: M/' -e 's/; from [^,]*,/; from CORPUS,/' \
    -e 's#: [^ ]*/\(tarnel\|fenrik\|quorvi\),#: BIN/\1,#' -e 's/^\(  [^:]*: .*\), .*/\1, VERSION/' \
    -e 's/[0-9][0-9]*\(\.[0-9][0-9]*\)*/N/g' "$out.txt" | grep -v '^date: ' >"$scratch/masked.txt"
diff -u bench/peers/short.txt.golden "$scratch/masked.txt" || bad "$out.txt differs from short.txt.golden"
case $(sed -n 's/^date: //p' "$out.txt") in
  "$today" | "$(date +%F)") ;;
  *) bad "$out.txt has not the date of its run" ;;
esac

# A run interrupted midway: the row that ended is in the CSV, the one that
# ran is not, and none of its processes is left.
cat >"$scratch/two-rows.tsv" <<'TSV'
tool	needs	compared_with	makes	command
cp -r	cp		a copy of the schemas (the floor)	cp -r Protol out/copy
holds on	sleep		nothing (a stand-in)	sh -c 'echo $$ >held.pid; exec sleep 30'
TSV
/usr/bin/python3 bench/peers/measure.py --corpus-dir "$corpus" --dir "$scratch/run" --csv "$scratch/cut.csv" \
  --table "$scratch/two-rows.tsv" --runs 1 --warmups 0 --time-limit 20 >"$scratch/cut.log" &
measuring=$!
for _ in $(seq 100); do
  [ -s "$scratch/run/held.pid" ] && break
  sleep 0.1
done
kill -TERM $measuring
status=0
wait $measuring || status=$?
[ $status = 130 ] || bad "measure.py interrupted exits $status, not 130"
/usr/bin/python3 -c 'import csv, sys; out = csv.writer(sys.stdout, lineterminator="\n")
for row in csv.DictReader(open(sys.argv[1])): out.writerow([row["tool"], row["finished"], row["note"]])' \
  "$scratch/cut.csv" | diff -u bench/peers/interrupted.golden - || bad "the CSV of an interrupted run"
grep -qx 'interrupted: by SIGTERM during the row holds on; the rows after it were not run' "$scratch/cut.txt" ||
  bad "the .txt of an interrupted run does not say so"
held=$(cat "$scratch/run/held.pid")
running() { [ -e "/proc/$held" ] && [ "$(cut -d' ' -f3 "/proc/$held/stat" 2>/dev/null)" != Z ]; }
for _ in $(seq 20); do running || break; sleep 0.1; done
! running || { bad "the interrupted row's process $held is left running"; kill "$held"; }

# The bars of a chart with rows stopped at each limit, stopped with notes of
# other forms, failed, not installed and not run: every stopped row's time
# bar past every finished row's.
/usr/bin/python3 bench/peers/chart.py bench/peers/chart-cases.csv --describe --date 2027-01-04 |
  diff -u bench/peers/chart.golden - || bad "the chart of bench/peers/chart-cases.csv differs from chart.golden"
if /usr/bin/python3 bench/peers/chart.py bench/peers/chart-cases.csv "$scratch/undated.svg" 2>/dev/null; then
  bad "a chart with no date of its figures was drawn"
fi

# Each chart, drawn again from its CSV, gives the same bytes.
/usr/bin/python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' "$out.svg" ||
  bad "$out.svg is no SVG"
/usr/bin/python3 bench/peers/chart.py "$out.csv" "$scratch/short.svg"
cmp "$out.svg" "$scratch/short.svg" || bad "the chart of $out.csv differs from one drawing to the next"
/usr/bin/python3 bench/peers/chart.py bench/peers/2026-12-17.csv "$scratch/peers.svg"
cmp docs/peers.svg "$scratch/peers.svg" || bad "docs/peers.svg is not the chart of bench/peers/2026-12-17.csv"
[ $fail = 0 ] && echo "bench/peers.sh --short: ok"
exit $fail
