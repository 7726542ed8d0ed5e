#!/usr/bin/env bash
# Counts the instructions each program executes on a workload, a measure that
# repeats exactly from run to run and so holds on a busy machine, and prints
# it per input byte and per ordinary field beside the wall time and the peak
# memory of the same run.
#
#   bench/instructions.sh [-b BIN_DIR] [-r RUNS] [WORKLOAD...]
#       BIN_DIR  folder holding the programs of languages.bzl (default: the
#                release build of this tree, built first)
#       RUNS     timed runs per command for the wall time (default 5, after
#                1 warm-up); 0 leaves the wall time out
#       WORKLOAD of bench/workloads.sh; default corpus, dense1m and rerun
#
# The instructions are those of one whole run under callgrind (valgrind),
# started from the workload's folder with a fresh output folder (on rerun:
# with the earlier run's output in place): the dynamic loader, the
# directory scan and the writes included. The fields are
# the run's "Field:" trace lines, one per ordinary field. The wall time is
# hyperfine's median, also given over that of copying the same files
# (`cp -r Protol copy`); the peak memory is the maximum resident set of one run
# (/usr/bin/time -f %M). The callgrind profiles stay in
# bench/work/instructions/, for callgrind_annotate.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bin=
runs=5
while getopts "b:r:" opt; do
  case $opt in
    b) bin=$(cd "$OPTARG" && pwd) ;;
    r) runs=$OPTARG ;;
    *) sed -n '2,23p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
workloads=("$@")
[ ${#workloads[@]} -gt 0 ] || workloads=(corpus dense1m rerun)

need=()
command -v valgrind >/dev/null || need+=(valgrind)
command -v hyperfine >/dev/null || need+=(hyperfine)
[ -x /usr/bin/time ] || need+=(time)
command -v python3 >/dev/null || need+=(python3)
source "$root/bench/setup.sh"
install_missing "${need[@]}"
[ -n "$bin" ] || build_release_programs

source "$root/bench/workloads.sh"
out=$work/instructions
mkdir -p "$out"
# The output a run starts from: none, or on rerun the earlier run's.
fresh_output() {  # fresh_output <workload> <program>
  rm -rf "${work:?}/$1/${outdir[$2]}"
  [ "$1" != rerun ] || restore_rerun_outputs "$2"
}

rows=$out/rows.txt
: >"$rows"
for w in "${workloads[@]}"; do
  prepare_workload "$w"
  [ "$w" != rerun ] || prepare_rerun_outputs "$bin"
  dir=$work/$w
  bytes=$(find "$dir/Protol" -name '*.proto' -printf '%s\n' | awk '{s += $1} END {print s + 0}')
  files=$(find "$dir/Protol" -name '*.proto' | wc -l)
  rm -f "$out/$w.json"
  if [ "$runs" -gt 0 ]; then
    cmds=()
    for p in "${programs[@]}"; do
      if [ "$w" = rerun ]; then
        restore_rerun_outputs "$p"
        cmds+=(-n "$p" --prepare "cp -rT '$work/rerun/stale/${outdir[$p]}' '$dir/${outdir[$p]}'" "'$bin/$p'")
      else
        cmds+=(-n "$p" --prepare "rm -rf '$dir/${outdir[$p]}'" "'$bin/$p'")
      fi
    done
    cmds+=(-n cp --prepare "rm -rf '$dir/copy'" "cp -r Protol copy")
    (cd "$dir" && hyperfine -N --style none --warmup 1 --runs "$runs" --export-json "$out/$w.json" \
      "${cmds[@]}" >/dev/null)
    rm -rf "$dir/copy"
  fi
  for p in "${programs[@]}"; do
    fresh_output "$w" "$p"
    (cd "$dir" && valgrind --tool=callgrind --callgrind-out-file="$out/$w.$p.callgrind" \
      "$bin/$p" >"$out/$w.$p.console" 2>"$out/$w.$p.valgrind")
    ir=$(sed -n 's/^summary: *//p' "$out/$w.$p.callgrind")
    fields=$(grep -c '^  Field: ' "$out/$w.$p.console" || true)
    fresh_output "$w" "$p"
    kb=$(cd "$dir" && /usr/bin/time -f %M "$bin/$p" 2>&1 >/dev/null | tail -n 1)
    rm -rf "${dir:?}/${outdir[$p]}"
    echo "$w $files $bytes $p $ir $fields $kb" >>"$rows"
  done
done

python3 - "$rows" "$out" <<'PY'
import json, os, sys
rows, out = sys.argv[1], sys.argv[2]
fmt = "%-9s %6s %9s %-7s %12s %9s %10s %9s %7s %8s"
print()
print(fmt % ("workload", "files", "MB", "program", "instructions", "per byte", "per field",
             "median s", "vs cp", "peak MB"))
for line in open(rows):
    w, files, size, p, ir, fields, kb = line.split()
    size, ir, fields = int(size), int(ir), int(fields)
    median = vs_cp = "-"
    path = os.path.join(out, w + ".json")
    if os.path.exists(path):
        results = {r["command"]: r["median"] for r in json.load(open(path))["results"]}
        if p in results:
            median = "%.4f" % results[p]
            vs_cp = "%.2f" % (results[p] / results["cp"])
    print(fmt % (w, files, "%.2f" % (size / 1e6), p, "{:,}".format(ir), "%.2f" % (ir / size),
                 "%.0f" % (ir / fields) if fields else "-", median, vs_cp, "%.1f" % (int(kb) / 1024)))
print()
print("per byte: instructions over the bytes of all input files; per field: over the ordinary fields")
print("(trace lines); vs cp: the median wall time over that of cp -r of the same files.")
PY
