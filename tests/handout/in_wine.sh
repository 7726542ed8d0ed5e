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
root=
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
  exec "$(dirname "$0")/in_root.sh" "$root" /usr/lib/wine/wine64 "$@"
fi
exec /usr/lib/wine/wine64 "$@"
