#!/usr/bin/env bash
# The recipes of the README's "Use in a build", taken from the README as they
# stand there and run: go generate + go build, npm run build (offline, with
# the TypeScript of tests/node_modules), Maven and Gradle offline with
# Debian's packages, a CMake project, the shell loop. Each also fails its
# build when a schema is broken, and its log names the schema and the line
# and column of its failure, as the program's standard error has it.
# Usage: recipes_test.sh <source folder> <folder of the built programs>
set -euo pipefail
source=$1 bin_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export PATH="$bin_dir:$PATH"
fail=0 ran=0
bad() { echo "FAIL: $*"; fail=1; }
skip() { echo "skipped: $*"; }
broken() { printf 'syntax = "proto3";\nmessage Broken {\n' >"$1/Protol/broken.proto"; }
# The diagnostic of broken.proto, whose message ends at line 3 without its "}".
names_broken() {  # names_broken <log> <what>
  grep -qF 'Protol/broken.proto:3:1: error: found "" but expected [' "$1" ||
    bad "$2: the log does not name Protol/broken.proto:3:1:"$'\n'"$(cat "$1")"
}

recipes=$scratch/r
"$(dirname "$0")/readme_recipes.sh" "$source/README.md" "$recipes"
for f in game/config/gen.go client/package.json client/tsconfig.json config/pom.xml config/build.gradle \
         config/settings.gradle server/CMakeLists.txt generate-all.sh; do
  [ -s "$recipes/$f" ] || bad "README has no recipe $f"
done
[ $fail -eq 0 ] || exit 1
schema=$source/examples/Protol/items.proto

if command -v go >/dev/null; then
  ran=1
  game=$scratch/go/game
  mkdir -p "$game/config/Protol"
  cp "$recipes/game/config/gen.go" "$game/config/"
  cp "$schema" "$game/config/Protol/"
  printf 'module example.com/game\n\ngo 1.19\n' >"$game/go.mod"
  export GOFLAGS=-mod=mod GOPROXY=off GOTOOLCHAIN=local GOCACHE="$scratch/gocache"
  (cd "$game" && go generate ./... && go build ./... && go vet ./...) >"$scratch/go.log" 2>&1 ||
    bad "go recipe:"$'\n'"$(cat "$scratch/go.log")"
  [ -f "$game/config/Protocal_go/items.go" ] || bad "go generate wrote no config/Protocal_go/items.go"
  broken "$game/config"
  (cd "$game" && go generate ./...) >"$scratch/go.log" 2>&1 && bad "go generate passes a broken schema"
  names_broken "$scratch/go.log" "go generate"
else
  skip "go not found (apt-get install -y golang-go)"
fi

if command -v npm >/dev/null && [ -d "$source/tests/node_modules/typescript" ]; then
  ran=1
  client=$scratch/client
  mkdir -p "$client/Protol"
  cp "$recipes/client/package.json" "$recipes/client/tsconfig.json" "$client/"
  cp "$schema" "$client/Protol/"
  ln -s "$source/tests/node_modules" "$client/node_modules"
  (cd "$client" && npm run build --offline --no-audit --no-fund --no-update-notifier) >"$scratch/npm.log" 2>&1 ||
    bad "npm recipe:"$'\n'"$(cat "$scratch/npm.log")"
  [ -f "$client/Protocal/items.ts" ] || bad "npm run build wrote no Protocal/items.ts"
  broken "$client"
  (cd "$client" && npm run build --offline --no-update-notifier) >"$scratch/npm.log" 2>&1 && bad "npm run build passes a broken schema"
  names_broken "$scratch/npm.log" "npm run build"
else
  skip "npm or tests/node_modules missing (apt-get install -y nodejs npm; cd tests && npm ci)"
fi

# Maven from Debian's repository of plugins, which needs no network.
maven_repo=/usr/share/maven-repo
if command -v mvn >/dev/null && [ -d "$maven_repo/org/codehaus/mojo/exec-maven-plugin/3.1.0" ]; then
  ran=1
  module=$scratch/maven
  mkdir -p "$module/Protol"
  cp "$recipes/config/pom.xml" "$module/"
  cp "$schema" "$module/Protol/"
  mvn=(mvn -o -B -Dmaven.repo.local="$maven_repo" compile)
  (cd "$module" && "${mvn[@]}") >"$scratch/maven.log" 2>&1 || bad "maven recipe:"$'\n'"$(cat "$scratch/maven.log")"
  [ -f "$module/target/classes/items/Item.class" ] || bad "mvn compile compiled no items/Item.class"
  broken "$module"
  (cd "$module" && "${mvn[@]}") >"$scratch/maven.log" 2>&1 && bad "mvn compile passes a broken schema"
  grep -qF 'exec-maven-plugin:3.1.0:exec (tarnel)' "$scratch/maven.log" && grep -qF '(Exit value: 1)' "$scratch/maven.log" ||
    bad "mvn compile did not stop at tarnel's exit status 1:"$'\n'"$(cat "$scratch/maven.log")"
  names_broken "$scratch/maven.log" "mvn compile"
else
  skip "mvn or exec-maven-plugin 3.1.0 not found (apt-get install -y maven libexec-maven-plugin-java" \
       "libmaven-compiler-plugin-java libmaven-resources-plugin-java junit5)"
fi

if command -v gradle >/dev/null; then
  ran=1
  module=$scratch/gradle
  mkdir -p "$module/Protol"
  cp "$recipes/config/build.gradle" "$recipes/config/settings.gradle" "$module/"
  cp "$schema" "$module/Protol/"
  gradle=(gradle --offline --no-daemon --console=plain --gradle-user-home "$scratch/gradle-home" compileJava)
  (cd "$module" && "${gradle[@]}") >"$scratch/gradle.log" 2>&1 || bad "gradle recipe:"$'\n'"$(cat "$scratch/gradle.log")"
  [ -f "$module/build/classes/java/main/items/Item.class" ] || bad "gradle compileJava compiled no items/Item.class"
  (cd "$module" && "${gradle[@]}") >"$scratch/gradle.log" 2>&1 || bad "gradle, a second time:"$'\n'"$(cat "$scratch/gradle.log")"
  grep -qE '^(> Task )?:tarnel UP-TO-DATE$' "$scratch/gradle.log" ||
    bad "the second gradle build ran tarnel again:"$'\n'"$(cat "$scratch/gradle.log")"
  broken "$module"
  (cd "$module" && "${gradle[@]}") >"$scratch/gradle.log" 2>&1 && bad "gradle compileJava passes a broken schema"
  grep -qF "Execution failed for task ':tarnel'" "$scratch/gradle.log" ||
    bad "gradle did not stop at tarnel:"$'\n'"$(cat "$scratch/gradle.log")"
  names_broken "$scratch/gradle.log" "gradle compileJava"
else
  skip "gradle not found (apt-get install -y gradle)"
fi

ran=1
server=$scratch/server
mkdir -p "$server/config/Protol"
cp "$recipes/server/CMakeLists.txt" "$server/"
cp "$schema" "$server/config/Protol/"
(cmake -S "$server" -B "$server/build" && cmake --build "$server/build") >"$scratch/cmake.log" 2>&1 ||
  bad "cmake recipe:"$'\n'"$(cat "$scratch/cmake.log")"
[ -f "$server/config/Protocal_java/items.java" ] || bad "the CMake target wrote no config/Protocal_java/items.java"
broken "$server/config"
cmake --build "$server/build" >"$scratch/cmake.log" 2>&1 && bad "the CMake build passes a broken schema"
names_broken "$scratch/cmake.log" "the CMake build"

tree=$scratch/tree
for d in schemas/items schemas/world/heroes; do mkdir -p "$tree/$d/Protol"; done
cp "$schema" "$tree/schemas/items/Protol/"
cp "$source/examples/Protol/heroes.proto" "$tree/schemas/world/heroes/Protol/"
(cd "$tree" && bash -euo pipefail "$recipes/generate-all.sh") >"$scratch/loop.log" 2>&1 ||
  bad "shell loop:"$'\n'"$(cat "$scratch/loop.log")"
for f in items/Protocal_java/items.java items/Protocal_go/items.go items/Protocal/items.ts \
         world/heroes/Protocal_java/heroes.java world/heroes/Protocal_go/heroes.go world/heroes/Protocal/heroes.ts; do
  [ -f "$tree/schemas/$f" ] || bad "the shell loop wrote no schemas/$f"
done
broken "$tree/schemas/world/heroes"
(cd "$tree" && bash -euo pipefail "$recipes/generate-all.sh") >"$scratch/loop.log" 2>&1 && bad "the shell loop passes a broken schema"
names_broken "$scratch/loop.log" "the shell loop"
grep -qxF "failed in schemas/world/heroes/Protol" "$scratch/loop.log" || bad "the shell loop does not name its folder"

exit $fail
