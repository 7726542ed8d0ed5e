#!/usr/bin/env bash
# Each build of the schema reader, with its speed tricks (the SSE2 scans and
# the ...OnOneLine shortcuts) on or off, makes the same trees, positions,
# comment lines and error texts of every schema given: the real-world corpus,
# the golden cases, the fuzz regressions, and broken copies of each. The
# first build is the one the others are compared with.
#
#   same_trees.sh TREE_DUMP... -- DIR...
set -euo pipefail
dumps=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  dumps+=("$1")
  shift
done
[ $# -gt 0 ] && shift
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
printf '%s\0' "${files[@]}" | xargs -0 "${dumps[0]}" >"$scratch/0"
for i in "${!dumps[@]}"; do
  [ "$i" -eq 0 ] && continue
  printf '%s\0' "${files[@]}" | xargs -0 "${dumps[$i]}" >"$scratch/$i"
  if ! cmp -s "$scratch/0" "$scratch/$i"; then
    echo "$(basename "${dumps[$i]}") and $(basename "${dumps[0]}") differ on ${#files[@]} files:"
    diff "$scratch/0" "$scratch/$i" | head -40
    exit 1
  fi
done
echo "same trees in ${#dumps[@]} builds of ${#files[@]} files and of broken copies of each ($(grep -c '^== ' "$scratch/0") texts)"
