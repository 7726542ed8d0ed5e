#!/usr/bin/env bash
# The README's watch loop (recipe watch.sh), with each program in the place
# of tarnel, as a user runs it beside an editor:
#   - its first run writes every output;
#   - an edit of a schema is in the output within two seconds;
#   - a broken schema is named on standard error, with its line and column;
#   - 50 saves in a second, of two schemas in turn, the last of them
#     mending the broken one: within two seconds of the last, the outputs
#     are those of a run by hand over the schemas as they end, and no
#     temporary file is left.
# Usage: watch_recipe_test.sh <source folder> <folder of the built programs> <program:folder:.extension>...
set -uo pipefail
source=$(cd "$1" && pwd) bin_dir=$(cd "$2" && pwd)
shift 2
command -v inotifywait >/dev/null || { echo "SKIP: inotifywait not installed (apt-get install -y inotify-tools)"; exit 77; }
command -v setsid >/dev/null || { echo "SKIP: setsid not found (util-linux)"; exit 77; }
scratch=$(mktemp -d)
loop=  # the process group of the running loop
stop_loop() {
  [ -n "$loop" ] || return 0
  kill -TERM -- "-$loop" 2>/dev/null
  for _ in $(seq 50); do kill -0 -- "-$loop" 2>/dev/null || break; sleep 0.1; done
  kill -KILL -- "-$loop" 2>/dev/null
  loop=
}
trap 'stop_loop; rm -rf "$scratch"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }
"$source/tests/build/readme_recipes.sh" "$source/README.md" "$scratch/r"
[ -s "$scratch/r/watch.sh" ] || { echo "FAIL: README has no recipe watch.sh"; exit 1; }
grep -qw tarnel "$scratch/r/watch.sh" || { echo "FAIL: the README's watch.sh runs no tarnel"; exit 1; }

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# within <ms> <command>...: whether the command succeeds before <ms> have
# passed since $mark (a now_ms).
within() {
  local deadline=$((mark + $1))
  shift
  while true; do
    "$@" && return 0
    [ "$(now_ms)" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}
# What a run by hand writes over the schemas as they are now.
by_hand() {  # by_hand <program>
  rm -rf "$scratch/hand"
  mkdir "$scratch/hand"
  cp -r "$work/Protol" "$scratch/hand/"
  (cd "$scratch/hand" && "$bin_dir/$1" >/dev/null 2>&1)
}
same_as_by_hand() { diff -r "$scratch/hand/$1" "$work/$1" >"$scratch/diff" 2>&1; }
good_items() {  # good_items <number>: items.proto with one field more, named after the number
  sed "s/^message Item {\$/message Item {\n  int32 count_$1 = 99;/" "$source/examples/Protol/items.proto"
}

for row in "$@"; do
  IFS=: read -r program out ext <<<"$row"
  work=$scratch/$program
  mkdir -p "$work/Protol"
  cp "$source/examples/Protol/"*.proto "$work/Protol/"
  sed "s/\btarnel\b/$program/g" "$scratch/r/watch.sh" >"$work/watch.sh"
  (cd "$work" && PATH="$bin_dir:$PATH" exec setsid bash "$work/watch.sh" >"$work/out.log" 2>"$work/err.log") &
  loop=$!

  mark=$(now_ms)
  within 5000 test -f "$work/$out/quests$ext" || bad "$program: the loop's first run wrote no $out/quests$ext"

  printf '\nmessage AddedByAnEdit {\n  int32 id = 1;\n}\n' >>"$work/Protol/items.proto"
  mark=$(now_ms)
  within 2000 grep -q AddedByAnEdit "$work/$out/items$ext" ||
    bad "$program: an edit is not in $out/items$ext within two seconds"

  printf 'syntax = "proto3";\nmessage Broken {\n' >"$work/Protol/broken.proto"
  mark=$(now_ms)
  within 2000 grep -qF 'Protol/broken.proto:3:1: error: ' "$work/err.log" ||
    bad "$program: a broken schema is not named on standard error within two seconds:"$'\n'"$(cat "$work/err.log")"

  # The storm: items.proto written in place and broken.proto replaced by a
  # rename, as editors save, in turn; the last save mends broken.proto.
  began=$(now_ms)
  for i in $(seq 50); do
    if [ $((i % 2)) = 1 ]; then
      good_items "$i" >"$work/Protol/items.proto"
    elif [ "$i" = 50 ]; then
      good_items "$i" | sed 's/^package items;$/package mended;/' >"$work/broken.new"
      mv "$work/broken.new" "$work/Protol/broken.proto"
    else
      printf 'syntax = "proto3";\nmessage Broken%s {\n' "$i" >"$work/broken.new"
      mv "$work/broken.new" "$work/Protol/broken.proto"
    fi
    sleep 0.015
  done
  mark=$(now_ms)
  storm=$((mark - began))
  [ "$storm" -le 1500 ] || echo "note: $program: the 50 saves took $storm ms"
  by_hand "$program"
  within 2000 same_as_by_hand "$out" ||
    bad "$program: two seconds after 50 saves the outputs are not those of a run by hand:"$'\n'"$(cat "$scratch/diff")"
  # Settled: the same a second later, and no temporary file.
  sleep 1
  same_as_by_hand "$out" || bad "$program: the outputs changed after the storm:"$'\n'"$(cat "$scratch/diff")"
  left=$(find "$work/$out" -name ".$program-*")
  [ -z "$left" ] || bad "$program: temporary files left after the storm: $left"
  runs=$(grep -c '配置完成' "$work/out.log")
  stop_loop
  echo "$program: the loop ran $runs times; 50 saves in $storm ms"
done
exit $fail
