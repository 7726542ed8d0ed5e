#!/bin/sh
# Runs a Windows program under Wine, named as the tests name the programs
# (without .exe): the runner of the Wine handout tests. WINEPREFIX and
# WINEDEBUG come from the caller (wine_test.sh).
#   --root <root>     with Wine of that root (the arm64 one), from the folder
#                     below <root> that is the current one here (in_root.sh)
#   --node <node.exe> <program>.js run by Windows' own node, as npm's shim
#                     starts a package's bin script on Windows: node.exe and
#                     the script's full path, in Windows' form (Z:\...)
# Usage: in_wine.sh [--root <root>] [--node <node.exe>] <program, without .exe> [<argument>...]
root= node=
if [ "$1" = --root ]; then root=$2; shift 2; fi
# The program's own arguments, after its name, go with it.
if [ "$1" = --node ]; then
  node=$2 script=$3
  shift 3
  set -- "$node" "Z:$(printf '%s' "$script.js" | tr / '\\')" "$@"
else
  program=$1
  shift
  set -- "$program.exe" "$@"
fi
if [ -n "$root" ]; then
  set -- "$(dirname "$0")/in_root.sh" "$root" /usr/lib/wine/wine64 "$@"
else
  set -- /usr/lib/wine/wine64 "$@"
fi

# Wine now and then ends a program before its main runs, most often with
# several starting at once: status 1, and not a byte written. The programs
# print their banner first, and every way they fail writes a line, so a run
# that failed with status 1 while its standard output, a regular file, got no byte, nor its
# standard error where that is a regular file too, never ran. Under Windows'
# node the same failure meets the launcher's start of the program instead,
# and the launcher says so: then standard error got that one line,
# "quorvi: cannot start <program>: spawnSync <program> UNKNOWN", which is cut
# off again. Such a run is made again, three tries in all. Each such try is
# counted in the file that PROTOGEN_WINE_RETRIES names, when it is set, so
# that the test can say so. Where a stream is a pipe or a device, what it got
# cannot be told, and the run is taken as it ended.

# The size of the regular file that descriptor $1 writes to, or "-".
size_of() {
  if [ -f "/proc/$$/fd/$1" ]; then stat -L -c %s "/proc/$$/fd/$1"; else echo -; fi
}
# Runs the command, a child of this shell with its standard input, and
# passes on the signals that end this shell; returns its status.
run_once() {
  "$@" <&0 &
  child=$!
  while :; do
    wait "$child"
    status=$?
    kill -0 "$child" 2>/dev/null || return "$status"
  done
}
# True when standard error, a regular file of $1 bytes before the run, got
# only the launcher's line that it could not start the program.
launcher_could_not_start() {
  [ -n "$node" ] && [ "$1" != - ] || return 1
  added=$(tail -c +$(($1 + 1)) "/proc/$$/fd/2")
  case $added in
    *"
"*) return 1 ;;
    "quorvi: cannot start "*": spawnSync "*" UNKNOWN") return 0 ;;
  esac
  return 1
}
# A run ended by a signal to this shell (a test's time limit) is never made
# again.
stopped=
trap 'stopped=1; kill -TERM "$child" 2>/dev/null' TERM INT HUP
for try in 1 2 3; do
  out=$(size_of 1) err=$(size_of 2)
  run_once "$@"
  status=$?
  [ -z "$stopped" ] && [ "$status" = 1 ] && [ "$out" != - ] && [ "$out" = "$(size_of 1)" ] || break
  if [ "$err" != "$(size_of 2)" ]; then
    launcher_could_not_start "$err" || break
    # Standard error back to what it held: the file cut, and the offset
    # that the programs write at, which this shell's descriptor shares, set.
    perl -e 'truncate(STDERR, $ARGV[0]) && sysseek(STDERR, $ARGV[0], 0) or exit 1' "$err" || break
  fi
  [ -z "${PROTOGEN_WINE_RETRIES:-}" ] || printf "%s\n" "$*" >>"$PROTOGEN_WINE_RETRIES"
done
exit "$status"
