#!/usr/bin/env bash
# Times tarnel, fenrik and quorvi beside the other generators of code from
# .proto schemas, wherever those are installed, on the same schemas, and
# writes the figures as CSV (the columns of bench/peers/2026-12-17.csv) and
# as a chart.
#
#   bench/peers.sh [-c CORPUS_DIR] [-l LIST] [-n RUNS] [-w WARMUPS]
#                  [-t SECONDS] [-m MB] [-b BIN_DIR] [-T TABLE]... [-r TOOL]...
#                  [-o CSV] [-h]
#       CORPUS_DIR  the schemas, below the folders of their repositories as in
#                   ../shared/corpus (default), which is a sample of the
#                   7,418 schemas of the 2026-12-17 figures
#       LIST        only the schemas it names, one a line, as paths below
#                   CORPUS_DIR (../shared/peers/files.txt: those of the
#                   figures); every one must be there. Default: every
#                   *.proto below CORPUS_DIR
#       RUNS        timed runs per row (default 5), after WARMUPS (default 1)
#       SECONDS     time limit of one run (default 1200)
#       MB          memory limit of one run, all its processes together
#                   (default three quarters of the machine's memory)
#       BIN_DIR     folder holding tarnel, fenrik and quorvi (default: the
#                   release build of this tree, built first)
#       TABLE       the rows to run (default bench/peers/commands.tsv; -T
#                   again adds a table)
#       TOOL        only the rows of these tools (to divide a peer's time by
#                   ours, name our program too)
#       CSV         where the figures go (default bench/work/peers/DATE.csv),
#                   written again as each row ends; beside it, the .txt of
#                   the same name says when, where, on what and with which
#                   tools they were measured, the .svg is their chart
#       -h          this text
#   bench/peers.sh --short
#       What CI runs: 150 schemas of ../shared/corpus; the rows cp -r,
#       tarnel, fenrik, quorvi and protoc --java_out of commands.tsv and those
#       of bench/peers/standins.tsv, one of which runs on every schema of the
#       corpus, a list past 128 KiB; 3 runs after 1 warm-up, 5 s and 128 MB a
#       run; cp, sleep and python3 the only programs on the rows' PATH besides
#       ours, so that no other tool of this machine can run (protoc --java_out
#       shows the skip). Writes bench/work/peers-short/short.csv, .txt, .svg.
#
# To measure in full: have the tools of bench/peers/commands.tsv installed,
# each program of its "needs" column on PATH (this project installs none of
# them), and the schemas, then on a quiet machine (as the README's
# "Measuring again" says):
#   bench/peers.sh -c DIR -l ../shared/peers/files.txt -o bench/peers/$(date +%F).csv
#   bench/peers/chart.py bench/peers/$(date +%F).csv docs/peers.svg
# and the README's table from the CSV and its .txt.
#
# Each row runs in bench/work/peers/run, laid out from CORPUS_DIR by
# `bench/make_workload.py peers`: tree/ (every schema at its import path, for
# the peers, which resolve imports), base.args, go_mappings.args, files.txt,
# Protol/ (the same schemas flat, for ours), es_directory.yaml and out/. A row
# whose program is not on PATH is reported "not installed" and skipped; a run
# past either limit is stopped and its row reported as not finished, with where
# it stood; a run that fails is reported with its error, and the next row
# runs. bench/peers/measure.py says how each run is timed and measured.
set -euo pipefail
here=$PWD
script=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
cd "$(dirname "$script")/.."
root=$PWD
usage() { awk 'NR > 1 && !/^#/ { exit } NR > 1' "$script"; }
# A path given relative to where the script was started from.
from_here() { case $1 in /*) echo "$1" ;; *) echo "$here/$1" ;; esac; }

corpus_dir=$root/../shared/corpus
runs=5 warmups=1 time_limit=1200 memory_limit= bin= out_csv= short=false sample= list=
tables=() only=()
[ "${1:-}" != --short ] || { short=true; shift; }
while getopts "c:l:n:w:t:m:b:T:r:o:h" opt; do
  case $opt in
    c) corpus_dir=$(from_here "$OPTARG") ;;
    l) list=$(from_here "$OPTARG") ;;
    n) runs=$OPTARG ;;
    w) warmups=$OPTARG ;;
    t) time_limit=$OPTARG ;;
    m) memory_limit=$OPTARG ;;
    b) bin=$(cd "$here" && cd "$OPTARG" && pwd) ;;
    T) tables+=("$(from_here "$OPTARG")") ;;
    r) only+=("$OPTARG") ;;
    o) out_csv=$(from_here "$OPTARG") ;;
    h) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 0 ] || { usage >&2; exit 2; }

# The chart is drawn with Debian's matplotlib, which is Debian's python's.
py=/usr/bin/python3
need=()
[ -x $py ] || need+=(python3)
[ -x /usr/bin/time ] || need+=(time)
[ -x /usr/bin/setsid ] || need+=(util-linux)
$py -c 'import matplotlib' 2>/dev/null || need+=(python3-matplotlib)
source "$root/bench/setup.sh"
install_missing "${need[@]}"
if [ -z "$bin" ]; then
  build_release_programs
  version="this project ($(git -C "$root" describe --always --dirty 2>/dev/null || echo "no git"))"
else
  version="this project ($bin)"
fi

work=$root/bench/work/peers
rows_path=$bin:$PATH
if $short; then
  work=$root/bench/work/peers-short
  sample=150 runs=3 warmups=1 time_limit=5 memory_limit=128 list=
  tables=("$root/bench/peers/commands.tsv" "$root/bench/peers/standins.tsv")
  mapfile -t only < <(grep -v '^#' "$root/bench/peers/standins.tsv" | tail -n +2 | cut -f1)
  only+=("cp -r" tarnel fenrik quorvi "protoc --java_out")
  out_csv=$work/short.csv
  rm -rf "$work/bin"
  mkdir -p "$work/bin"
  ln -s "$(command -v cp)" "$(command -v sleep)" "$work/bin/"
  ln -s $py "$work/bin/python3"
  rows_path=$bin:$work/bin
  # The list of the stand-in that takes every schema of the corpus.
  (cd "$corpus_dir" && find . -name '*.proto' | sed 's#^\./##' | LC_ALL=C sort) >"$work/every-schema.txt"
fi
[ ${#tables[@]} -gt 0 ] || tables=("$root/bench/peers/commands.tsv")
[ -n "$out_csv" ] || out_csv=$work/$(date +%F).csv
mkdir -p "$work" "$(dirname "$out_csv")"

args=(--corpus-dir "$corpus_dir" --dir "$work/run" --csv "$out_csv" --runs "$runs" --warmups "$warmups"
      --time-limit "$time_limit" --path "$rows_path" --project-bin "$bin" --project-version "$version"
      --corpus "from $(cd "$corpus_dir" && pwd)${sample:+, $sample of them evenly spaced}")
[ -z "$list" ] || args+=(--list "$list")
[ -z "$sample" ] || args+=(--sample "$sample")
[ -z "$memory_limit" ] || args+=(--memory-limit "$memory_limit")
for t in "${tables[@]}"; do args+=(--table "$t"); done
for r in "${only[@]}"; do args+=(--only "$r"); done
# The chart of the rows that ended, even when the run did not reach its end.
status=0
$py "$root/bench/peers/measure.py" "${args[@]}" || status=$?
if [ "$(wc -l <"$out_csv" 2>/dev/null || echo 0)" -gt 1 ]; then
  $py "$root/bench/peers/chart.py" "$out_csv" "${out_csv%.csv}.svg"
fi
exit $status
