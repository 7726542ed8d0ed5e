#!/usr/bin/env bash
# What a file watcher (tsc --watch, a dev server, an IDE) sees of a run over an
# earlier run's output, by inotifywait: nothing in the output folder when no
# schema changed, and events for the output of the one edited or added
# schema alone.
# The events watched are those that tell a change: a file made, written,
# closed after writing, given other attributes, moved or removed.
# Usage: watch_test.sh <folder of the programs> <examples/Protol> <program:folder:.extension>...
# with a row of the table of languages for each program to watch.
set -uo pipefail
programs=$(cd "$1" && pwd) schemas=$(cd "$2" && pwd)
shift 2
skip() { echo "SKIP: $*"; exit 77; }
command -v inotifywait >/dev/null || skip "inotifywait not installed (apt-get install -y inotify-tools)"
# On tmpfs where there is one, which lists a folder newest first: a schema
# added is then saved before the unchanged ones.
base=/dev/shm
[ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
scratch=$(mktemp -d "$base/protogen-watch-XXXXXX")
watcher=
trap '[ -n "$watcher" ] && kill "$watcher" 2>/dev/null; rm -rf "$scratch"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# Runs the program in $work while watching its output folder; the events,
# "EVENTS NAME" a line, are left in $scratch/events.
watched_run() {  # watched_run <program> <output folder>
  : >"$scratch/events"
  inotifywait -m -q -e create,modify,attrib,close_write,moved_from,moved_to,delete,delete_self,move_self \
    --format '%e %f' -o "$scratch/events" "$work/$2" 2>"$scratch/watch.err" &
  watcher=$!
  # Set up once a file made for the purpose is seen.
  for _ in $(seq 100); do
    touch "$work/$2/.ready" || break
    grep -q ' \.ready$' "$scratch/events" && break
    sleep 0.05
  done
  rm -f "$work/$2/.ready"
  grep -q ' \.ready$' "$scratch/events" || bad "inotifywait did not start: $(cat "$scratch/watch.err")"
  (cd "$work" && "$programs/$1" >/dev/null) || bad "$1 failed"
  # Every event of the run is read once a file made after it is seen.
  touch "$work/$2/.done"
  for _ in $(seq 100); do
    grep -q ' \.done$' "$scratch/events" && break
    sleep 0.05
  done
  kill "$watcher"
  wait "$watcher" 2>/dev/null
  watcher=
  rm -f "$work/$2/.done"
  grep -v ' \.ready$' "$scratch/events" | grep -v ' \.done$' >"$scratch/seen"
}

for row in "$@"; do
  IFS=: read -r program out ext <<<"$row"
  ext=${ext#.}
  work=$scratch/$program
  mkdir -p "$work/Protol"
  cp "$schemas"/*.proto "$work/Protol/"
  (cd "$work" && "$programs/$program" >/dev/null) || { bad "$program: the first run failed"; continue; }

  watched_run "$program" "$out"
  [ -s "$scratch/seen" ] && bad "$program: a run over unchanged schemas changed the output folder:"$'\n'"$(cat "$scratch/seen")"

  printf '\nmessage AddedByAnEdit {\n  int32 id = 1;\n}\n' >>"$work/Protol/items.proto"
  watched_run "$program" "$out"
  grep -q "^MOVED_TO items.$ext\$\|^CREATE items.$ext\$" "$scratch/seen" ||
    bad "$program: the edited schema's output was not replaced:"$'\n'"$(cat "$scratch/seen")"
  # Its own output, and the temporary file it is written to first.
  others=$(grep -v " items\.$ext\$" "$scratch/seen" | grep -v " \.$program-[0-9a-f-]*\.tmp\$")
  [ -z "$others" ] || bad "$program: an edit of items.proto changed other files:"$'\n'"$others"
  edited=$(wc -l <"$scratch/seen")

  # A new schema beside unchanged ones: its output is made, no other changes.
  cp "$work/Protol/quests.proto" "$work/Protol/added.proto"
  watched_run "$program" "$out"
  grep -q " added\.$ext\$" "$scratch/seen" || bad "$program: no output for the new schema:"$'\n'"$(cat "$scratch/seen")"
  # Its own, and the file it is written to first: an unnamed one (which
  # inotify names "#<inode>") or a temporary one. One file alone.
  others=$(grep -v " added\.$ext\$" "$scratch/seen" | grep -v " #[0-9]*\$" | grep -v " \.$program-[0-9a-f-]*\.tmp\$")
  [ -z "$others" ] || bad "$program: a new schema changed other files:"$'\n'"$others"
  written_first=$( (grep -o " #[0-9]*\$" "$scratch/seen"; grep -o " \.$program-[0-9a-f-]*\.tmp\$" "$scratch/seen") | sort -u | wc -l)
  [ "$written_first" -le 1 ] || bad "$program: a new schema had more files written than its own:"$'\n'"$(cat "$scratch/seen")"
  echo "$program: no event over unchanged schemas; $edited for the edited one's output, $(wc -l <"$scratch/seen") for a new one's"
done
exit $fail
