#!/usr/bin/env bash
# Times the programs of languages.bzl against a plain copy of the input (and, with
# PROTOC=1, an installed protoc), and prints the medians, the ratios and the peak memory.
#
#   bench/compare.sh [RUNS] [DENSE_RUNS] [WORKLOAD...]
#       RUNS timed runs per command (default 10, after 2 warm-ups); the dense
#       workload, several seconds a run, gets DENSE_RUNS (default 3, after 1).
#       WORKLOADS: those to run, of the five below (default all; linkable
#       only where protoc is installed or has chosen its files before).
#   BASELINE=DIR bench/compare.sh ...
#       Also times the programs in DIR, a build of an earlier version, in the
#       same run (rows tarnel-base, fenrik-base, ...).
#   PROTOC=1 bench/compare.sh ...
#       Also times an installed protoc (never installed by this script).
#
# Workloads, each a ./Protol under bench/work/ (made once by bench/workloads.sh,
# then reused):
#   corpus     every .proto of ../shared/corpus, names made unique
#   linkable   the corpus files protoc compiles together in one run (protoc
#              fails on a file whose imports are not in the corpus, and stops
#              at the first failing file, so it runs only on these)
#   synthetic  2,000 self-contained schemas of about 20 KB (bench/make_workload.py)
#   dense      one 100 MB schema of small declarations only: per message one
#              comment line, 20 int32 fields, then a two-value enum
#   rerun      the corpus over an earlier run's output, one schema in a
#              hundred edited since: each program's run there, with the
#              edited schemas' outputs put back as they were before each run,
#              beside its first run (row "-first") into a fresh output folder
# Commands per workload, each started without a shell from the workload's
# folder: each program writing into a fresh output folder;
# with PROTOC=1, `protoc -IProtol -o /dev/null Protol/*.proto` in one process
# (all but corpus and rerun; left out where protoc is not installed); the floor, a copy of the
# same files into a fresh place: `cp -r Protol copy` for a folder of many,
# `cp Protol/dense.proto copy.proto` for the single dense file.
# Peak memory is the maximum resident set of one run (/usr/bin/time -f %M),
# also given as a multiple of the workload's largest schema file.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${1:-10}
dense_runs=${2:-3}
shift $(($# < 2 ? $# : 2))
workloads=("$@")
if [ ${#workloads[@]} -eq 0 ]; then
  workloads=(corpus synthetic dense rerun)
  # linkable's files are chosen by protoc, once: without it (and without a
  # choice made earlier) the workload is left out.
  if command -v protoc >/dev/null || [ -f "$root/bench/work/linkable.txt" ]; then
    workloads=(corpus linkable synthetic dense rerun)
  else
    echo "linkable left out: choosing its files needs protoc" >&2
  fi
fi

need=()
command -v hyperfine >/dev/null || need+=(hyperfine)
[ -x /usr/bin/time ] || need+=(time)
command -v python3 >/dev/null || need+=(python3)
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v make >/dev/null || need+=(make)
[ -f /usr/lib/x86_64-linux-gnu/cmake/GTest/GTestConfig.cmake ] || need+=(libgtest-dev libgmock-dev)
[ -d /usr/lib/x86_64-linux-gnu/cmake/benchmark ] || need+=(libbenchmark-dev)
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" ||
    echo "could not install all of: ${need[*]}" >&2
fi
command -v hyperfine >/dev/null || { echo "compare.sh needs hyperfine" >&2; exit 1; }
have_protoc=false
[ "${PROTOC:-0}" = 1 ] && command -v protoc >/dev/null && have_protoc=true

source "$root/bench/setup.sh"
build_release_programs

source "$root/bench/workloads.sh"
for w in "${workloads[@]}"; do prepare_workload "$w"; done
# The earlier output of the rerun workload, made by the programs under test.
for w in "${workloads[@]}"; do [ "$w" != rerun ] || prepare_rerun_outputs "$bin"; done

for w in "${workloads[@]}"; do
  dir=$work/$w
  echo
  echo "== $w: $(find "$dir/Protol" -name '*.proto' | wc -l) files, $(du -sh --apparent-size "$dir/Protol" | cut -f1)"
  # The largest schema, for the memory ratio.
  find "$dir/Protol" -name '*.proto' -printf '%s\n' | sort -n | tail -n 1 >"$work/$w.largest"
  n=$runs warmup=2
  if [ "$w" = dense ]; then
    n=$dense_runs warmup=1
    copy=(cp Protol/dense.proto copy.proto)
  else
    copy=(cp -r Protol copy)
  fi
  with_protoc=false
  if $have_protoc && [ "$w" != corpus ] && [ "$w" != rerun ]; then
    with_protoc=true
    files=$(cd "$dir" && printf '%q ' Protol/*.proto)
  fi
  # Each command is started directly, without a shell in between, from the
  # workload's folder; its output is thrown away by hyperfine.
  cmds=()
  for p in "${programs[@]}"; do
    cmds+=(-n "$p" --prepare "rm -rf '$dir/${outdir[$p]}'" "'$bin/$p'")
  done
  if [ -n "${BASELINE:-}" ]; then
    for p in "${programs[@]}"; do
      cmds+=(-n "$p-base" --prepare "rm -rf '$dir/${outdir[$p]}'" "'$BASELINE/$p'")
    done
  fi
  if [ "$w" = rerun ]; then
    # Over the earlier output: each run finds the edited schemas' outputs as
    # they were before the edit, and the others as it would write them. The
    # first runs come after every rerun, since they remove the output.
    cmds=()
    for p in "${programs[@]}"; do
      restore_rerun_outputs "$p"
      o=${outdir[$p]}
      cmds+=(-n "$p" --prepare "cp -rT '$work/rerun/stale/$o' '$dir/$o'" "'$bin/$p'")
      [ -z "${BASELINE:-}" ] || cmds+=(-n "$p-base" --prepare "cp -rT '$work/rerun/stale/$o' '$dir/$o'" "'$BASELINE/$p'")
    done
    for p in "${programs[@]}"; do
      o=${outdir[$p]}
      cmds+=(-n "$p-first" --prepare "rm -rf '$dir/$o'" "'$bin/$p'")
      [ -z "${BASELINE:-}" ] || cmds+=(-n "$p-base-first" --prepare "rm -rf '$dir/$o'" "'$BASELINE/$p'")
    done
  fi
  $with_protoc && cmds+=(-n protoc --prepare true "protoc -IProtol -o /dev/null $files")
  cmds+=(-n cp --prepare "rm -rf '$dir/copy' '$dir/copy.proto'" "${copy[*]}")
  (cd "$dir" && hyperfine -N --style basic --warmup "$warmup" --runs "$n" --export-json "$work/$w.json" \
    "${cmds[@]}" >"$work/$w.hyperfine.txt")

  # Peak resident memory of one run of each.
  : >"$work/$w.memory"
  for p in "${programs[@]}"; do
    [ "$w" != rerun ] || restore_rerun_outputs "$p"
    kb=$(cd "$dir" && /usr/bin/time -f %M "$bin/$p" 2>&1 >/dev/null | tail -n 1)
    echo "$p $kb" >>"$work/$w.memory"
    if [ -n "${BASELINE:-}" ]; then
      [ "$w" != rerun ] || restore_rerun_outputs "$p"
      kb=$(cd "$dir" && /usr/bin/time -f %M "$BASELINE/$p" 2>&1 >/dev/null | tail -n 1)
      echo "$p-base $kb" >>"$work/$w.memory"
    fi
  done
  if $with_protoc; then
    kb=$(cd "$dir" && /usr/bin/time -f %M protoc -IProtol -o /dev/null Protol/*.proto 2>&1 | tail -n 1)
    echo "protoc $kb" >>"$work/$w.memory"
  fi
  rm -rf "$dir/copy" "$dir/copy.proto"
  kb=$(cd "$dir" && /usr/bin/time -f %M "${copy[@]}" 2>&1 | tail -n 1)
  echo "cp $kb" >>"$work/$w.memory"
  rm -rf "$dir/copy" "$dir/copy.proto"
  for p in "${programs[@]}"; do rm -rf "${dir:?}/${outdir[$p]}"; done
done

python3 "$root/bench/report.py" "$work" "${workloads[@]}"
