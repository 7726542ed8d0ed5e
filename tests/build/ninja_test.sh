#!/usr/bin/env bash
# The README's CMake recipe built with Ninja, with a step of the test's own
# that depends on the declarations: a second build with no change runs
# nothing; an edit that changes no output runs tarnel but rebuilds nothing
# that depends on its outputs (CMake gives custom commands restat), and the
# build after it runs nothing again; an edit that changes an output rebuilds
# what depends on it; a broken schema fails the build, whose log names the
# schema and its line and column.
# Usage: ninja_test.sh <source folder> <folder of the built programs>
set -uo pipefail
source=$1 bin_dir=$2
command -v ninja >/dev/null || { echo "SKIP: ninja not installed (apt-get install -y ninja-build)"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export PATH="$bin_dir:$PATH"
fail=0
bad() { echo "FAIL: $*"; fail=1; }

"$(dirname "$0")/readme_recipes.sh" "$source/README.md" "$scratch/r"
server=$scratch/server
mkdir -p "$server/config/Protol"
cp "$scratch/r/server/CMakeLists.txt" "$server/"
cp "$source/examples/Protol/items.proto" "$source/examples/Protol/heroes.proto" "$server/config/Protol/"
cat >>"$server/CMakeLists.txt" <<'CMAKE'
# The test's own step that uses the declarations.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/used.stamp
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/used.stamp
  DEPENDS ${JAVA_DECLARATIONS}
  COMMENT "user: reads the declarations")
add_custom_target(user ALL DEPENDS ${CMAKE_BINARY_DIR}/used.stamp)
CMAKE

build() {  # build <what>: the steps that ran, "tarnel" and "user", in $ran
  cmake --build "$server/build" >"$scratch/build.log" 2>&1 || bad "$1: the build failed:"$'\n'"$(cat "$scratch/build.log")"
  ran=$( (grep -q 'tarnel: Java declarations' "$scratch/build.log" && echo tarnel
          grep -q 'user: reads the declarations' "$scratch/build.log" && echo user) | tr '\n' ' ')
  ran=${ran% }
}
expect() {  # expect <what> <steps>
  [ "$ran" = "$2" ] || bad "$1: ran [$ran], expected [$2]:"$'\n'"$(cat "$scratch/build.log")"
}

cmake -G Ninja -S "$server" -B "$server/build" >"$scratch/configure.log" 2>&1 ||
  { echo "FAIL: configure:"; cat "$scratch/configure.log"; exit 1; }
build "first build"
expect "first build" "tarnel user"
[ -f "$server/config/Protocal_java/items.java" ] || bad "no config/Protocal_java/items.java"
build "a build with no change"
expect "a build with no change" ""
grep -q 'ninja: no work to do' "$scratch/build.log" || bad "a build with no change did work:"$'\n'"$(cat "$scratch/build.log")"

sleep 0.01  # a time the outputs do not have
printf '\n// A comment of nothing, which changes no output.\n' >>"$server/config/Protol/items.proto"
build "an edit that changes no output"
expect "an edit that changes no output" "tarnel"
build "the build after it"
expect "the build after it" ""

printf '\nmessage AddedByAnEdit {\n  int32 id = 1;\n}\n' >>"$server/config/Protol/items.proto"
build "an edit that changes an output"
expect "an edit that changes an output" "tarnel user"
grep -q AddedByAnEdit "$server/config/Protocal_java/items.java" || bad "items.java lacks the edit"

printf 'syntax = "proto3";\nmessage Broken {\n' >"$server/config/Protol/broken.proto"
cmake --build "$server/build" >"$scratch/build.log" 2>&1 && bad "a broken schema does not fail the build"
grep -qF 'Protol/broken.proto:3:1: error: found "" but expected [' "$scratch/build.log" ||
  bad "the failed build's log does not name Protol/broken.proto:3:1:"$'\n'"$(cat "$scratch/build.log")"
[ $fail = 0 ] && echo "ninja: nothing runs again; an edit without effect runs tarnel alone"
exit $fail
