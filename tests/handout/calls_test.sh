#!/usr/bin/env bash
# The Windows programs as we hand them out make few file calls per schema,
# counted under Wine from its relay trace (bench/wine_calls.py), so that a
# change that opens a file twice, asks a volume or the console per schema, or
# takes the older rename with its own open again fails here by its count:
#   - a first run, a re-run over unchanged outputs, and a run with a few
#     schemas edited: each schema opened once, each output once (its
#     temporary file on a first run, the output itself to compare it on a
#     re-run), an edited one's temporary file besides; no volume query; the
#     console asked what it is once per run; no rename by name (MoveFileExW);
#   - the outputs of each run are those of this build's Linux program.
# Prints PASS or FAIL for each check, with what went wrong; exits 1 when any
# check fails.
# Usage: calls_test.sh <Windows programs folder, with <program>.exe> <roots folder>
#          <Linux programs folder> <program:output folder:extension>...
set -uo pipefail
programs=$(cd "$1" && pwd -P) roots=$2 linux=$(cd "$3" && pwd -P)
shift 3
rows=("$@")
names=("${rows[@]%%:*}")
here=$(cd "$(dirname "$0")" && pwd -P)
counter=$here/../../bench/wine_calls.py
wine=/usr/lib/wine/wine64
prefix=$roots/wine
skip() { echo "SKIP: $*"; exit 77; }

[ -x "$wine" ] || skip "no $wine (apt-get install -y wine64)"
[ -f "$prefix/system.reg" ] || skip "no Wine prefix in $prefix (tests/handout/make_roots.sh $roots)"
[ "$(stat -c %u "$prefix")" = "$(id -u)" ] ||
  skip "the Wine prefix $prefix is another user's, and Wine runs only in its own user's"
for p in "${names[@]}"; do
  [ -f "$programs/$p.exe" ] || { echo "FAIL: no program $programs/$p.exe"; exit 1; }
  [ -x "$linux/$p" ] || { echo "FAIL: no program $linux/$p"; exit 1; }
done

export WINEPREFIX=$prefix
/usr/lib/wine/wineserver -p10 2>/dev/null || true  # fails when one runs already
WINEDEBUG=-all "$wine" cmd.exe /c exit 0 >/dev/null 2>&1 || { echo "FAIL: Wine runs no cmd.exe in $prefix"; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Schemas enough that the calls of the run itself (its listings, its
# folders) stay below one per schema.
n=40 edited=4
schema() {
  printf 'syntax = "proto3";\npackage game;\nmessage M%s {\n  int32 id = 1;\n' "$1"
  [ "$2" = 0 ] || printf '  string name = 2;\n'
  printf '}\nenum E%s {\n  E%s_NONE = 0;\n}\n' "$1" "$1"
}

source "$here/checks.sh"

# Runs program <p> under Wine's relay trace in <dir>: sets calls (the JSON of
# wine_calls.py).
counted() {
  calls=$(cd "$1" && WINEDEBUG=+relay timeout -k 5 120 "$wine" "$programs/$2.exe" 2>&1 >/dev/null | python3 "$counter")
}
# The count of <key> (a function, or "NT opens", "volume queries") in calls.
count() {
  python3 -c 'import json, sys
d = json.loads(sys.argv[1])
print(d.get(sys.argv[2], d["by function"].get(sys.argv[2], 0)))' "$calls" "$1"
}
# At most <most> calls of <key>.
at_most() {
  local got
  got=$(count "$1")
  [ "$got" -le "$2" ] || problem "$got calls of $1, more than $2"
}
# The outputs in <dir> are those that the Linux program writes in <expected>.
same_outputs() {
  diff -r "$1/$out" "$2/$out" >/dev/null || problem "the outputs differ from the Linux program's"
}

for p in "${names[@]}"; do
  target "$p"
  dir=$scratch/$p expected=$scratch/$p.expected
  mkdir -p "$dir/Protol"
  for i in $(seq $n); do schema "$i" 0 >"$dir/Protol/s$i.proto"; done
  cp -r "$dir" "$expected"
  (cd "$expected" && "$linux/$p" >/dev/null) || problem "the Linux $p failed"

  # A first run: each schema opened, each output's temporary file created
  # and renamed through its own handle. Standard output and standard error
  # are each asked once whether they are a console window.
  counted "$dir" "$p"
  at_most CreateFileW $((2 * n + 2))
  at_most "NT opens" $((2 * n + 6))
  at_most MoveFileExW 0
  at_most "volume queries" 0
  at_most GetConsoleMode 2
  same_outputs "$dir" "$expected"
  verdict "$p: a first run of $n schemas: two opens per schema, no volume query, each standard stream asked once"

  # A re-run over the unchanged outputs: each output opened once, to compare it.
  counted "$dir" "$p"
  at_most CreateFileW $((2 * n + 2))
  at_most "NT opens" $((2 * n + 6))
  at_most "SetFileInformationByHandle/0x3" 0
  at_most "volume queries" 0
  at_most GetConsoleMode 2
  same_outputs "$dir" "$expected"
  verdict "$p: a re-run over $n unchanged outputs: each output opened once, nothing renamed"

  # A few schemas edited: those outputs compared, then replaced through a
  # temporary file each, opened once.
  for i in $(seq $edited); do schema "$i" 1 | tee "$dir/Protol/s$i.proto" >"$expected/Protol/s$i.proto"; done
  (cd "$expected" && "$linux/$p" >/dev/null) || problem "the Linux $p failed"
  counted "$dir" "$p"
  at_most CreateFileW $((2 * n + edited + 2))
  at_most "NT opens" $((2 * n + edited + 6))
  at_most MoveFileExW 0
  at_most "volume queries" 0
  at_most GetConsoleMode 2
  same_outputs "$dir" "$expected"
  verdict "$p: $edited of $n schemas edited: one open more for each, no volume query"
done

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
