# Sourced by the handout tests. run_cases runs the golden cases and the
# corpus run of the programs under test (as PROTOGEN_PROGRAMS and
# PROTOGEN_RUNNER name them) through this build's test programs, and fails
# when any case fails, when none passes, or when a golden case is skipped.
# Usage: run_cases <e2e_test> <realworld_test> <golden filter> <corpus filter>
#          <scratch folder> <what is run, for the failure line>
run_cases() {
  local e2e=$1 realworld=$2 golden=$3 corpus=$4 scratch=$5 what=$6 fail=0 run
  "$e2e" --gtest_brief=1 --gtest_filter="$golden" >"$scratch/golden.txt" 2>&1 || fail=1
  "$realworld" --gtest_brief=1 --gtest_filter="$corpus" >"$scratch/corpus.txt" 2>&1 || fail=1
  for run in golden corpus; do
    grep -E '^\[  (PASSED|FAILED|SKIPPED) ' "$scratch/$run.txt" | sed "s/^/$run: /" || true
    grep -q '^\[  PASSED  \] [1-9]' "$scratch/$run.txt" || { echo "FAIL: $run: no case passed"; fail=1; }
  done
  # Every golden case must run: a skipped one could not arrange its input here.
  if grep -q '^\[  SKIPPED \]' "$scratch/golden.txt"; then
    echo "FAIL: golden cases skipped"; fail=1
  fi
  [ $fail = 0 ] || { cat "$scratch/golden.txt" "$scratch/corpus.txt"; echo "FAIL: the programs of $what"; }
  return $fail
}
