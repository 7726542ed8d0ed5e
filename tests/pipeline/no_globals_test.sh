#!/usr/bin/env bash
# No state of the schema reader or of the pipeline outlives what owns it:
# the programs hold no writable data of theirs (variables of namespace
# scope or static ones of functions, their guards, thread-local ones) in
# namespaces schema and pipeline, header code included, and the libraries
# of schema/ and pipeline/ none of any name, so that none hides outside
# those namespaces. State lives in objects that a run or a job owns and
# hands on. Constants sit in read-only sections and are not listed.
# Usage: no_globals_test.sh PROGRAM... LIBRARY.a...
set -uo pipefail
command -v nm >/dev/null || { echo "SKIP: nm not installed (binutils)"; exit 77; }
status=0
for file in "$@"; do
  symbols=$(nm -C --format=sysv "$file" 2>/dev/null) || { echo "FAIL: nm $file"; exit 1; }
  # A library's own names only; the exception tables' references
  # (DW.ref.*) are the compiler's.
  case $file in *.a) own='^' skip='^DW\.ref\.' ;; *) own='^(guard variable for )?(schema|pipeline)::' skip='^$' ;; esac
  found=$(awk -F'|' -v own="$own" -v skip="$skip" '{
      name = $1; section = $7
      sub(/ +$/, "", name); gsub(/ /, "", section); gsub(/\[abi:cxx11\]/, "", name)
      if (section !~ /^\.(bss|tbss|tdata|data$|data\.rel\.local|data\.[^r])/) next
      if (name !~ own || name ~ skip) next
      print name
    }' <<<"$symbols" | sort -u)
  if [ -n "$found" ]; then
    echo "FAIL: writable data of schema or pipeline in $file:"
    echo "$found"
    status=1
  fi
done
[ $status -eq 0 ] && echo "no writable data of schema or pipeline in $*"
exit $status
