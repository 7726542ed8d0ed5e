#!/bin/sh
# Runs a program with <root> as its root folder, from the folder below <root>
# that is the current one here: the runner of the handout tests.
# Usage: in_root.sh <root> [<emulator, a path in the root>] <program, a path below <root>> [<argument>...]
root=$1
shift
here=$(pwd -P)
case $here in
  "$root"/*) ;;
  *) echo "in_root.sh: $here is not below $root" >&2; exit 125 ;;
esac
# Each path below <root>, the program's and any argument's, as the root
# names it.
for arg; do
  case $arg in
    "$root"/*) arg=${arg#"$root"} ;;
  esac
  set -- "$@" "$arg"
  shift
done
# The root's own shell goes to the folder and starts the program in its place.
exec chroot "$root" /bin/sh -c 'cd "$1" && shift && exec "$@"' sh "${here#"$root"}" "$@"
