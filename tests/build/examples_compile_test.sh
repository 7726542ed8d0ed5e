#!/usr/bin/env bash
# The examples' generated code compiles as it is, with every diagnostic
# counted: javac on all Java files, go vet on each Go package (a module
# folder of its own per package), tsc --noEmit on all TypeScript files, and
# Mono's C# compiler on each C# file alone, as C# 7.2, the highest it knows.
# Also compiles the Java output of the golden case java_comment_escapes,
# whose comments hold backslashes that Java would read as escapes, and the C#
# output of the golden case cs_names, whose names C# refuses or reads as
# keywords.
# Usage: examples_compile_test.sh <source folder> <folder of the built programs>
set -euo pipefail
source=$1 bin_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0 ran=0
bad() { echo "FAIL: $*"; fail=1; }
skip() { echo "skipped: $*"; }

work=$scratch/work
mkdir -p "$work"
cp -r "$source/examples/Protol" "$work/"
for program in tarnel fenrik quorvi velmar; do
  (cd "$work" && "$bin_dir/$program" >/dev/null) || bad "$program failed on the examples"
done
count=$(ls "$work/Protol" | wc -l)
for dir in Protocal_java Protocal_go Protocal Protocal_cs; do
  [ "$(ls "$work/$dir" | wc -l)" -eq "$count" ] || bad "$dir does not hold $count files"
done

if command -v javac >/dev/null; then
  ran=1
  out=$(javac -Xlint:all -Werror -d "$scratch/classes" "$work"/Protocal_java/*.java \
          "$source"/tests/e2e/cases/java_comment_escapes/tarnel/files/Protocal_java/*.java 2>&1) &&
    [ -z "$out" ] || bad "javac:"$'\n'"$out"
else
  skip "javac not found (apt-get install -y default-jdk-headless)"
fi

if command -v go >/dev/null; then
  ran=1
  for file in "$work"/Protocal_go/*.go; do
    package=$(sed -n '1s/^package \(.*\)$/\1/p' "$file")
    [ -n "$package" ] || { bad "$file has no package clause"; continue; }
    mkdir -p "$scratch/go/$package"
    cp "$file" "$scratch/go/$package/"
    [ -f "$scratch/go/$package/go.mod" ] || printf 'module %s\n\ngo 1.19\n' "$package" >"$scratch/go/$package/go.mod"
  done
  for module in "$scratch"/go/*/; do
    out=$(cd "$module" && GOFLAGS=-mod=mod GOPROXY=off GOTOOLCHAIN=local GOCACHE="$scratch/gocache" \
            go vet ./... 2>&1) &&
      [ -z "$out" ] || bad "go vet in $(basename "$module"):"$'\n'"$out"
  done
else
  skip "go not found (apt-get install -y golang-go)"
fi

tsc=$source/tests/node_modules/typescript/bin/tsc
if command -v node >/dev/null && [ -f "$tsc" ]; then
  ran=1
  # Every check of --strict but the one that asks for member initialisers,
  # which declarations without values cannot have.
  out=$(node "$tsc" --noEmit --strict --strictPropertyInitialization false \
          "$work"/Protocal/*.ts 2>&1) &&
    [ -z "$out" ] || bad "tsc:"$'\n'"$out"
else
  skip "tsc not found (cd tests && npm ci)"
fi

if command -v mcs >/dev/null; then
  ran=1
  for file in "$work"/Protocal_cs/*.cs "$source"/tests/e2e/cases/cs_names/velmar/files/Protocal_cs/*.cs; do
    out=$(mcs -warnaserror -warn:4 -langversion:7.2 -target:library -out:"$scratch/cs.dll" "$file" 2>&1) &&
      [ -z "$out" ] || bad "mcs $file:"$'\n'"$out"
  done
else
  skip "mcs not found (apt-get install -y mono-mcs)"
fi

[ $ran -eq 1 ] || { echo "SKIP: none of javac, go, tsc, mcs found"; exit 77; }
exit $fail
