#!/usr/bin/env bash
# The JSON of a Unity-style table (unity_json/table.json) loads into the C#
# classes velmar writes for its schema (unity_json/Protol), compiled with
# Mono's C# compiler and run under Mono by unity_json/LoadTable.cs, which
# reads JSON as Unity's JsonUtility does; the fields it loaded are those of
# unity_json/expected.txt.
# Usage: unity_json_test.sh <source folder> <folder of the built programs>
set -euo pipefail
source=$1 bin_dir=$2
here=$source/tests/build/unity_json
command -v mcs >/dev/null && command -v mono >/dev/null ||
  { echo "SKIP: mcs or mono not found (apt-get install -y mono-mcs mono-runtime)"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$here/Protol" "$scratch/"
(cd "$scratch" && "$bin_dir/velmar" >/dev/null) || { echo "FAIL: velmar failed"; exit 1; }
out=$(mcs -warnaserror -langversion:7.2 -out:"$scratch/load.exe" "$scratch"/Protocal_cs/table.cs "$here/LoadTable.cs" 2>&1) ||
  { echo "FAIL: mcs:"$'\n'"$out"; exit 1; }
mono "$scratch/load.exe" config.items.ItemTable "$here/table.json" >"$scratch/loaded.txt" ||
  { echo "FAIL: the table did not load"; exit 1; }
diff -u "$here/expected.txt" "$scratch/loaded.txt" || { echo "FAIL: the table loaded other values"; exit 1; }
echo "PASS: $(wc -l <"$scratch/loaded.txt") fields loaded as expected"
