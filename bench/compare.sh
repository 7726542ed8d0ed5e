#!/usr/bin/env bash
# Times tarnel, fenrik and quorvi against protoc and against a plain copy of
# the input folder, and prints the medians, the ratios and the peak memory.
#
#   bench/compare.sh [RUNS]        default 10 timed runs per command (after 2 warm-ups)
#
# Workloads, each a flat ./Protol under bench/work/ (made once, then reused):
#   corpus     every .proto of ../shared/corpus, names made unique
#   linkable   the corpus files protoc compiles together in one run (protoc
#              fails on a file whose imports are not in the corpus, and stops
#              at the first failing file, so it runs only on these)
#   synthetic  2,000 self-contained schemas of about 20 KB (bench/make_workload.py)
# Commands per workload, each started without a shell from the workload's
# folder: each program writing into a fresh output folder;
# `protoc -IProtol -o /dev/null Protol/*.proto` in one process (linkable and
# synthetic only); `cp -r Protol copy` into a fresh folder, the floor.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${1:-10}

need=()
command -v hyperfine >/dev/null || need+=(hyperfine)
command -v protoc >/dev/null || need+=(protobuf-compiler)
[ -x /usr/bin/time ] || need+=(time)
command -v python3 >/dev/null || need+=(python3)
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v make >/dev/null || need+=(make)
[ -f /usr/lib/x86_64-linux-gnu/cmake/GTest/GTestConfig.cmake ] || need+=(libgtest-dev libgmock-dev)
[ -d /usr/lib/x86_64-linux-gnu/cmake/benchmark ] || need+=(libbenchmark-dev)
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi

cmake --preset release >/dev/null
cmake --build --preset release --target tarnel fenrik quorvi
bin=$root/build/release/programs

work=$root/bench/work
corpus=$root/../shared/corpus
mkdir -p "$work"
make=(python3 "$root/bench/make_workload.py")
if [ ! -d "$work/corpus/Protol" ]; then
  "${make[@]}" corpus "$corpus" "$work/corpus/Protol"
fi
if [ ! -d "$work/linkable/Protol" ]; then
  [ -f "$work/linkable.txt" ] || "${make[@]}" linkable "$corpus" "$work/linkable.txt"
  "${make[@]}" corpus "$corpus" "$work/linkable/Protol" --linkable "$work/linkable.txt"
fi
if [ ! -d "$work/synthetic/Protol" ]; then
  "${make[@]}" synthetic "$work/synthetic/Protol" --files 2000 --size 20000
fi

for w in corpus linkable synthetic; do
  dir=$work/$w
  echo
  echo "== $w: $(find "$dir/Protol" -name '*.proto' | wc -l) files, $(du -sh --apparent-size "$dir/Protol" | cut -f1)"
  # Each command is started directly, without a shell in between, from the
  # workload's folder; its output is thrown away by hyperfine.
  cmds=(
    -n tarnel --prepare "rm -rf '$dir/Protocal_java'" "'$bin/tarnel'"
    -n fenrik --prepare "rm -rf '$dir/Protocal_go'" "'$bin/fenrik'"
    -n quorvi --prepare "rm -rf '$dir/Protocal'" "'$bin/quorvi'"
  )
  if [ "$w" != corpus ]; then
    files=$(cd "$dir" && printf '%q ' Protol/*.proto)
    cmds+=(-n protoc --prepare true "protoc -IProtol -o /dev/null $files")
  fi
  cmds+=(-n cp --prepare "rm -rf '$dir/copy'" "cp -r Protol copy")
  (cd "$dir" && hyperfine -N --style basic --warmup 2 --runs "$runs" --export-json "$work/$w.json" \
    "${cmds[@]}" >"$work/$w.hyperfine.txt")

  # Peak resident memory of one run of each.
  : >"$work/$w.memory"
  for p in tarnel fenrik quorvi; do
    kb=$(cd "$dir" && /usr/bin/time -f %M "$bin/$p" 2>&1 >/dev/null | tail -n 1)
    echo "$p $kb" >>"$work/$w.memory"
  done
  if [ "$w" != corpus ]; then
    kb=$(cd "$dir" && /usr/bin/time -f %M protoc -IProtol -o /dev/null Protol/*.proto 2>&1 | tail -n 1)
    echo "protoc $kb" >>"$work/$w.memory"
  fi
  rm -rf "$dir/copy"
  kb=$(cd "$dir" && /usr/bin/time -f %M cp -r Protol copy 2>&1 | tail -n 1)
  echo "cp $kb" >>"$work/$w.memory"
done

python3 "$root/bench/report.py" "$work" corpus linkable synthetic
