#!/usr/bin/env bash
# Builds the fuzz preset and runs each libFuzzer target for a fixed time.
#
#   fuzz/run.sh [SECONDS] [TARGET...]     default: 60 s each, fuzz_parse and fuzz_job
#   FUZZ_PARALLEL=1 fuzz/run.sh 1800      long run: the targets side by side, one core each
#
# Targets run one after another unless FUZZ_PARALLEL=1. Seeds are the real-world corpus beside the
# repository, the golden end-to-end inputs and fuzz/regressions/; inputs the
# fuzzer finds go to fuzz/corpus-work/TARGET (not committed). Any crash,
# sanitizer report, leak, input slower than one second or memory above 2 GB
# stops the target, leaves the input in build/fuzz/artifacts/ and makes this
# script fail. Copy such an input into fuzz/regressions/ once it is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_parse fuzz_job)

# A new machine may lack clang or its fuzzer runtime.
need=()
command -v clang++ >/dev/null || need+=(clang)
dpkg -s libclang-rt-14-dev >/dev/null 2>&1 || need+=(libclang-rt-14-dev)
command -v cmake >/dev/null || need+=(cmake)
command -v make >/dev/null || need+=(make)
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

bin=$root/build/fuzz/fuzz
seeds=$root/build/fuzz/seeds
artifacts=$root/build/fuzz/artifacts
logs=$root/build/fuzz/logs
mkdir -p "$artifacts" "$logs"

# Seeds, flattened into one folder; names only need to be unique.
rm -rf "$seeds"
mkdir -p "$seeds"
corpus=$root/../shared/corpus
if [ -d "$corpus" ]; then
  n=0
  while IFS= read -r -d '' f; do
    cp "$f" "$seeds/corpus-$n.proto"
    n=$((n + 1))
  done < <(find "$corpus" -name '*.proto' -type f -print0)
fi
n=0
while IFS= read -r -d '' f; do
  cp "$f" "$seeds/case-$n.proto"
  n=$((n + 1))
done < <(find "$root/tests/e2e/cases" -path '*/Protol/*' -type f -print0)
find "$root/fuzz/regressions" -type f ! -name 'README*' -exec cp {} "$seeds/" \;

# Runs one target; prints its summary and returns non-zero when it failed.
fuzz_one() {
  local target=$1 work=$root/fuzz/corpus-work/$1 log=$logs/$1.log
  mkdir -p "$work"
  echo "== $target: ${seconds}s (log: $log)"
  if "$bin/$target" "$work" "$seeds" \
      -dict="$root/fuzz/proto.dict" -max_len="${FUZZ_MAX_LEN:-4096}" \
      -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 \
      -artifact_prefix="$artifacts/$target-" -print_final_stats=1 \
      >"$log" 2>&1; then
    echo "   $target ok: $(grep -E '^(Done|stat::number_of_executed_units)' "$log" | tr '\n' ' ')"
  else
    echo "   $target FAILED; the end of its log:"
    tail -n 40 "$log"
    ls -1 "$artifacts" | sed 's/^/   artifact: /'
    return 1
  fi
}

status=0
if [ "${FUZZ_PARALLEL:-0}" = 1 ]; then
  pids=()
  for target in "${targets[@]}"; do
    fuzz_one "$target" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
else
  for target in "${targets[@]}"; do fuzz_one "$target" || status=1; done
fi
exit $status
