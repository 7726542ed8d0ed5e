#!/usr/bin/env bash
# The schema reader with its speed tricks and without them (the SSE2 scans
# and the ...OnOneLine shortcuts) makes the same trees, positions, comment
# lines and error texts of every schema given: the real-world corpus, the
# golden cases, the fuzz regressions, and broken copies of each.
#
#   same_trees.sh TREE_DUMP TREE_DUMP_PLAIN DIR...
set -euo pipefail
fast=$1 plain=$2
shift 2
files=()
for dir in "$@"; do
  [ -d "$dir" ] || continue
  while IFS= read -r -d '' f; do files+=("$f"); done < <(find "$dir" -name '*.proto' -type f -print0 | sort -z)
done
if [ ${#files[@]} -eq 0 ]; then
  echo "SKIP: no .proto file under $*"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
printf '%s\0' "${files[@]}" | xargs -0 "$fast" >"$scratch/fast"
printf '%s\0' "${files[@]}" | xargs -0 "$plain" >"$scratch/plain"
if ! cmp -s "$scratch/fast" "$scratch/plain"; then
  echo "the readers differ on ${#files[@]} files:"
  diff "$scratch/fast" "$scratch/plain" | head -40
  exit 1
fi
echo "same trees of ${#files[@]} files and of broken copies of each ($(grep -c '^== ' "$scratch/fast") texts)"
