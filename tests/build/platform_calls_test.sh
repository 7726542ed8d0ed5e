#!/usr/bin/env bash
# Which system calls a build of the programs makes beyond POSIX. A portable
# build (PROTOGEN_PORTABLE=ON) names none of the Linux-only ones: not in the
# programs' symbols (nm), not in the code the compiler sees (the sources
# preprocessed as the build compiles them), and not in what a run does
# (strace). A normal Linux build names them all, so that the checks are seen
# to find them.
# Usage: platform_calls_test.sh portable|linux <build folder> <programs folder>
set -uo pipefail
mode=$1 build=$2 programs=$3
fail=0
bad() { echo "FAIL: $*"; fail=1; }
command -v nm >/dev/null || { echo "SKIP: nm not installed (binutils)"; exit 77; }

# Present in the build (linux) or absent (portable).
expect() {  # expect <what> <where> <found: 0 or 1>
  if [ "$mode" = portable ] && [ "$3" = 1 ]; then bad "$1 in $2"; fi
  if [ "$mode" = linux ] && [ "$3" = 0 ]; then bad "no $1 in $2"; fi
}

for program in tarnel fenrik quorvi; do
  # Dynamic symbols, those the program takes from the C library; a variable
  # (program_invocation_short_name) is copied in, so is listed as defined.
  symbols=$(nm -D "$programs/$program") || { bad "nm failed on $program"; continue; }
  for symbol in mremap linkat program_invocation_short_name; do
    found=0
    grep -qw "$symbol" <<<"$symbols" && found=1
    expect "symbol $symbol" "$program" $found
  done
done

# The platform sources as the compiler sees them: conditional code decided,
# macros left as written (-fdirectives-only), only the sources' own lines.
compiler=$(python3 -c 'import json,shlex,sys; print(shlex.split(json.load(open(sys.argv[1]))[0]["command"])[0])' \
  "$build/compile_commands.json" 2>/dev/null)
if [ -n "$compiler" ] && "$compiler" --version 2>/dev/null | grep -q 'Free Software Foundation'; then
  for source in pipeline/platform.cc schema/storage.cc pipeline/fs.cc pipeline/save.cc; do
    command=$(python3 - "$build/compile_commands.json" "$source" <<'PY'
import json, shlex, sys
for entry in json.load(open(sys.argv[1])):
    if entry["file"].endswith(sys.argv[2]):
        words = shlex.split(entry["command"])
        out = []
        skip = False
        for w in words:
            if skip:
                skip = False
                continue
            if w == "-o":
                skip = True
                continue
            if w == "-c":
                continue
            out.append(w)
        print(shlex.join(out + ["-E", "-fdirectives-only"]))
        break
PY
)
    [ -n "$command" ] || { bad "no compile command for $source"; continue; }
    seen=$(cd "$build" && eval "$command" 2>/dev/null | awk -v src="$source" '
      /^# [0-9]+ "/ { own = index($3, src) > 0; next }
      own { print }') || { bad "preprocessing $source failed"; continue; }
    for word in mremap MREMAP_MAYMOVE MADV_HUGEPAGE O_TMPFILE AT_EMPTY_PATH program_invocation_short_name /proc/self/fd; do
      found=0
      grep -qF "$word" <<<"$(grep -v '^ *//' <<<"$seen")" && found=1
      case "$source:$word" in
        schema/storage.cc:mremap | schema/storage.cc:MREMAP_MAYMOVE | schema/storage.cc:MADV_HUGEPAGE) ;;
        pipeline/platform.cc:O_TMPFILE | pipeline/platform.cc:AT_EMPTY_PATH | pipeline/platform.cc:/proc/self/fd) ;;
        pipeline/platform.cc:program_invocation_short_name) ;;
        *) [ $found = 1 ] && bad "$word in $source"; continue ;;
      esac
      expect "$word" "$source as compiled" $found
    done
  done
else
  echo "note: the preprocessor check needs g++ (-fdirectives-only); skipped"
fi

# What a run does: a new file and a replaced one.
if command -v strace >/dev/null && strace -o /dev/null -e trace=none true 2>/dev/null; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/Protol" "$work/Protocal_java"
  printf 'syntax = "proto3";\nmessage A { int32 id = 1; }\n' >"$work/Protol/a.proto"
  printf 'syntax = "proto3";\nmessage B { int32 id = 1; }\n' >"$work/Protol/b.proto"
  echo old >"$work/Protocal_java/b.java"
  (cd "$work" && strace -f -o "$work/trace" -e trace=openat,open,linkat,mremap "$programs/tarnel" >/dev/null)
  found=0
  grep -q 'O_TMPFILE' "$work/trace" && found=1
  expect "an open with O_TMPFILE" "a run" $found
  found=0
  grep -q 'linkat(' "$work/trace" && found=1
  expect "a linkat" "a run" $found
  [ "$(cat "$work/Protocal_java/b.java")" != old ] || bad "b.java not replaced"
  [ -s "$work/Protocal_java/a.java" ] || bad "a.java not written"
  [ "$(ls -A "$work/Protocal_java" | wc -l)" = 2 ] || bad "more than the two files in the output folder"
else
  echo "note: strace not installed or cannot trace here; the run check is skipped"
fi
exit $fail
