#!/usr/bin/env bash
# No state of the schema reader or of the pipeline outlives what owns it:
# the programs hold no writable data of theirs (variables of namespace
# scope or static ones of functions, their guards, thread-local ones) in
# namespaces schema and pipeline, header code included. State lives in
# objects that a run or a job owns and hands on. Constants sit in read-only
# sections and are not listed.
# Usage: no_globals_test.sh PROGRAM...
set -uo pipefail
command -v nm >/dev/null || { echo "SKIP: nm not installed (binutils)"; exit 77; }
# The save's own state (pipeline/fs.cc, platform.cc and host.cc) moves into
# a Saver that the run owns with the change of the save; until then it is
# listed here.
pending='(SystemHost\(\)::host|TempPrefix\(\)::prefix|FolderOf\(.*\)::folder|SweepOnce\(.*\)::(last|swept)|WriteFileReplacing\(.*\)::(last_taken|stem|serial)|platform::InstanceId.*::id|platform::LinkUnnamed\(.*\)::by_proc|platform::\(anonymous namespace\)::KeptName\(\)::name)$'
status=0
for program in "$@"; do
  symbols=$(nm -C --format=sysv "$program") || { echo "FAIL: nm $program"; exit 1; }
  found=$(awk -F'|' '{
      name = $1; section = $7
      sub(/ +$/, "", name); gsub(/ /, "", section); gsub(/\[abi:cxx11\]/, "", name)
      if (section !~ /^\.(bss|tbss|tdata|data$|data\.rel\.local|data\.[^r])/) next
      if (name !~ /^(guard variable for )?(schema|pipeline)::/) next
      print name
    }' <<<"$symbols" | grep -Ev "$pending")
  if [ -n "$found" ]; then
    echo "FAIL: writable data of schema or pipeline in $program:"
    echo "$found"
    status=1
  fi
done
[ $status -eq 0 ] && echo "no writable data of schema or pipeline in $*"
exit $status
