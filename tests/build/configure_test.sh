#!/usr/bin/env bash
# The programs configure without GoogleTest and Google Benchmark, saying that
# tests and benchmarks are left out; the test presets refuse to, naming what
# to install.
# Usage: configure_test.sh <source folder>
set -uo pipefail
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }
without=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)

# As the examples and package workflows configure (the release preset asks for benchmarks when found).
out=$(cmake -S "$source" -B "$scratch/auto" -DCMAKE_BUILD_TYPE=Release -DPROTOGEN_BENCH=AUTO "${without[@]}" 2>&1) ||
  bad "configuring without the libraries failed:"$'\n'"$out"
grep -qF "GTest not found: the tests are not built" <<<"$out" || bad "no message about the tests:"$'\n'"$out"
grep -qF "benchmark not found: the benchmarks are not built" <<<"$out" || bad "no message about the benchmarks"
[ ! -e "$scratch/auto/tests" ] && [ ! -e "$scratch/auto/bench" ] || bad "tests or benchmarks configured anyway"
grep -q '^tarnel:' "$scratch/auto/Makefile" || bad "no tarnel target"

# The test preset's configuration requires GoogleTest.
out=$(cmake -S "$source" --preset dev -B "$scratch/dev" "${without[@]}" 2>&1) &&
  bad "the dev preset configures without GoogleTest"
grep -qF "GTest not found, and PROTOGEN_TESTS=ON needs it" <<<"$out" || bad "unclear failure:"$'\n'"$out"
grep -qF "apt-get install -y libgtest-dev libgmock-dev" <<<"$out" || bad "no hint what to install"

out=$(cmake -S "$source" -B "$scratch/bad" -DPROTOGEN_TESTS=maybe "${without[@]}" 2>&1) &&
  bad "PROTOGEN_TESTS=maybe accepted"
exit $fail
