#!/usr/bin/env bash
# The JSON of a Unity-style table (unity_json/table.json) loads into the C#
# classes velmar writes for its schema (unity_json/Protol), compiled with
# Mono's C# compiler and run under Mono by unity_json/LoadTable.cs, which
# reads JSON as Unity's JsonUtility does; the fields it loaded are those of
# unity_json/expected.txt. Then the README's Unity editor script, with
# stand-ins for the Unity calls it makes (unity_json/UnityStandIns.cs), run in
# a project's folder: it writes the classes and fails on a broken schema.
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

project=$scratch/project
mkdir -p "$project/Assets/Config"
cp -r "$here/Protol" "$project/Assets/Config/"
"$source/tests/build/readme_recipes.sh" "$source/README.md" "$scratch/recipes"
script=$scratch/recipes/unity/Assets/Editor/Velmar.cs
[ -s "$script" ] || { echo "FAIL: README has no Unity recipe"; exit 1; }
out=$(mcs -warnaserror -langversion:7.2 -out:"$scratch/menu.exe" "$script" "$here/UnityStandIns.cs" 2>&1) ||
  { echo "FAIL: mcs on the README's Unity script:"$'\n'"$out"; exit 1; }
(cd "$project" && PATH=$bin_dir:$PATH mono "$scratch/menu.exe") >"$scratch/menu.log" 2>&1 ||
  { echo "FAIL: the menu item failed:"$'\n'"$(cat "$scratch/menu.log")"; exit 1; }
cmp -s "$project/Assets/Config/Protocal_cs/table.cs" "$scratch/Protocal_cs/table.cs" ||
  { echo "FAIL: the menu item did not write Assets/Config/Protocal_cs/table.cs"; exit 1; }
grep -q "配置文件已生成 ./Protocal_cs/table.cs" "$scratch/menu.log" ||
  { echo "FAIL: the menu item logged no save line:"$'\n'"$(cat "$scratch/menu.log")"; exit 1; }
echo 'message {' >"$project/Assets/Config/Protol/broken.proto"
(cd "$project" && PATH=$bin_dir:$PATH mono "$scratch/menu.exe") >"$scratch/menu.log" 2>&1 &&
  { echo "FAIL: the menu item passes a broken schema"; exit 1; }
grep -q "^velmar failed:" "$scratch/menu.log" ||
  { echo "FAIL: the menu item did not say velmar failed:"$'\n'"$(cat "$scratch/menu.log")"; exit 1; }
grep -q "^Protol/broken.proto:1:[0-9]*: error: " "$scratch/menu.log" ||
  { echo "FAIL: the menu item's failure does not name the schema and its place:"$'\n'"$(cat "$scratch/menu.log")"; exit 1; }
echo "PASS: the README's Unity menu item writes the classes and fails on a broken schema, naming it"
