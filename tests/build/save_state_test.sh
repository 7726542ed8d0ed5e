#!/usr/bin/env bash
# The save keeps no state of its own outside the Saver that a run owns: the
# objects of the save (save, fs, host) in the pipeline library, and those of
# the platform layer, define no writable data, no static variable of a
# function, no guard of one.
# (Tables of virtual functions and type names, which clang lists as data, are
# only written once, when the program is loaded.)
# Usage: save_state_test.sh <the pipeline library> <the platform library>
set -uo pipefail
command -v nm >/dev/null || { echo "SKIP: nm not installed (binutils)"; exit 77; }
symbols=$(nm -A -C "$@") || { echo "FAIL: nm $*"; exit 1; }
found=$(awk '{ n = split($1, part, ":"); member = part[n - 1] }
  member ~ /^(save|fs|host|common|linux|posix|windows)\.cc\.o$/ && ($2 ~ /^[bBdD]$/ || /guard variable/) &&
  !/ (vtable|typeinfo|typeinfo name) for /' <<<"$symbols")
members=$(grep -cE '(save|fs|host|posix)\.cc\.o:' <<<"$symbols")
[ "$members" -gt 0 ] || { echo "FAIL: no object of the save in $*"; exit 1; }
if [ -n "$found" ]; then
  echo "FAIL: writable data in the objects of the save or the platform layer:"
  echo "$found"
  exit 1
fi
echo "no writable data in the objects of the save"
