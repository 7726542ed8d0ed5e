#!/usr/bin/env bash
# The Bazel rule (bazel/protogen.bzl) in a small workspace of three rules, one
# per program, each over schemas of its own, with this tree as the repository
# @protogen, whose BUILD files Bazel builds the programs by:
#   - a build gives the same files as the program run by hand, over schemas
#     named .proto and ..proto too, which Bazel's glob of "*.proto" leaves
#     out (the README's recipe takes them by protogen_schemas);
#   - a second build runs no action;
#   - an edited schema reruns that rule's action alone;
#   - a second clone of the workspace, sharing a remote cache (nginx with
#     WebDAV on loopback) with the first, takes the generators' outputs from
#     it: Bazel reports remote cache hits, and no program of ours runs;
#   - a schema that fails fails the action, with the program's console and
#     its diagnostics, which name the schema by its path in the workspace;
#   - a contributor's first command, bazel build //..., in a copy of this
#     tree (the files git has of it): it builds every program, and the
#     test cases' looping links do not stop it (.bazelignore).
# Offline with Debian's Bazel: rules_cc is this tree's bazel/rules_cc, and
# rules_java Debian's bazel-rules-java. Bazel keeps its output in the scratch
# folder, and its servers are shut down at the end.
# Usage: bazel_test.sh <source folder> <folder of the built programs> <program>...
set -uo pipefail
source=$(cd "$1" && pwd) bin_dir=$(cd "$2" && pwd)
shift 2
names=("$@")
skip() { echo "SKIP: $*"; exit 77; }
command -v bazel >/dev/null || skip "bazel not installed (apt-get install -y bazel-bootstrap bazel-rules-java)"
rules_java=/usr/share/bazel/rules/java
[ -d "$rules_java" ] || skip "no $rules_java (apt-get install -y bazel-rules-java)"
command -v nginx >/dev/null || skip "nginx not installed (apt-get install -y nginx-light)"
command -v git >/dev/null || skip "git not installed"
git -C "$source" rev-parse --git-dir >/dev/null 2>&1 || skip "$source is no git checkout, whose files the test copies"

scratch=$(mktemp -d)
root=$scratch/bazel-root  # Bazel's output root, not the user's ~/.cache/bazel
started=()                # the workspaces whose Bazel server runs
nginx_pid=
cleanup() {
  for ws in "${started[@]}"; do (cd "$ws" && bazel --output_user_root="$root" shutdown) >/dev/null 2>&1; done
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null
  chmod -R u+w "$scratch" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# The remote cache: nginx serving a folder by WebDAV PUT and GET, on a free
# port of loopback, with room for Bazel's parallel transfers (and a file for
# each): with 64 connections Bazel met errors in bulk transfers and ran
# cached actions again.
cache=$scratch/cache
mkdir -p "$cache/store" "$cache/tmp"
for attempt in 1 2 3; do
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  cat >"$cache/nginx.conf" <<EOF
daemon off;
worker_processes 1;
worker_rlimit_nofile 2048;
pid $cache/nginx.pid;
error_log $cache/error.log;
$( [ "$(id -u)" = 0 ] && echo "user root;" )
events { worker_connections 1024; }
http {
  access_log $cache/access.log;
  client_body_temp_path $cache/tmp/body;
  proxy_temp_path $cache/tmp/proxy;
  fastcgi_temp_path $cache/tmp/fastcgi;
  uwsgi_temp_path $cache/tmp/uwsgi;
  scgi_temp_path $cache/tmp/scgi;
  server {
    listen 127.0.0.1:$port;
    root $cache/store;
    client_max_body_size 0;
    location / {
      dav_methods PUT;
      create_full_put_path on;
    }
  }
}
EOF
  nginx -p "$cache" -c "$cache/nginx.conf" 2>>"$cache/error.log" &
  nginx_pid=$!
  for _ in $(seq 50); do
    python3 -c 'import socket,sys; socket.create_connection(("127.0.0.1", int(sys.argv[1])), 1)' "$port" 2>/dev/null && break
    kill -0 "$nginx_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$nginx_pid" 2>/dev/null && break
  nginx_pid=
done
[ -n "$nginx_pid" ] || { echo "FAIL: nginx did not start:"; cat "$cache/error.log"; exit 1; }

# The workspace, in git, then two clones of it.
ws=$scratch/game
mkdir -p "$ws/config/Protol" "$ws/server/Protol" "$ws/client/Protol"
# The README's recipe, with this tree for the clone it names.
"$(dirname "$0")/readme_recipes.sh" "$source/README.md" "$scratch/r"
[ -s "$scratch/r/monorepo/WORKSPACE" ] && [ -s "$scratch/r/monorepo/config/BUILD.bazel" ] ||
  { echo "FAIL: README has no Bazel recipe"; exit 1; }
sed "s|/opt/protogen|$source|" "$scratch/r/monorepo/WORKSPACE" >"$ws/WORKSPACE"
cp "$scratch/r/monorepo/config/BUILD.bazel" "$ws/config/"
cat >"$ws/.bazelrc" <<EOF
common --override_repository=rules_cc=$source/bazel/rules_cc
common --override_repository=rules_java=$rules_java
build --nosandbox_debug --jobs=3
EOF
cp "$source/examples/Protol/items.proto" "$source/examples/Protol/heroes.proto" "$ws/config/Protol/"
# Names that start with a dot, which the programs take: ".proto" (an output
# named ".java") and "..proto" ("..java").
cp "$source/examples/Protol/quests.proto" "$ws/config/Protol/.proto"
cp "$source/examples/Protol/items.proto" "$ws/config/Protol/..proto"
cp "$source/examples/Protol/heroes.proto" "$ws/server/Protol/"
cp "$source/examples/Protol/quests.proto" "$ws/client/Protol/"
cp "$source/examples/Protol/heroes.proto" "$ws/client/Protol/.proto"
rule() {  # rule <package> <name> <program>
  cat >"$ws/$1/BUILD.bazel" <<EOF
load("@protogen//bazel:protogen.bzl", "protogen", "protogen_schemas")

protogen(
    name = "$2",
    srcs = protogen_schemas("Protol"),
    program = "@protogen//programs:$3",
)
EOF
}
rule server server_go fenrik
rule client client_ts quorvi
(cd "$ws" && git init -q && git add -A && git -c user.name=test -c user.email=test@example.com commit -qm workspace) ||
  { echo "FAIL: git"; exit 1; }
git clone -q "$ws" "$scratch/a" && git clone -q "$ws" "$scratch/b" || { echo "FAIL: git clone"; exit 1; }

# Builds every target of workspace $1 with the remote cache; the spawns Bazel
# ran or took from the cache go to $scratch/spawns ("mnemonic remote-hit
# first-output" a line), its messages to $scratch/build.log.
build() {  # build <workspace> <what>
  started+=("$1")
  local began=$SECONDS
  (cd "$1" && bazel --output_user_root="$root" build --remote_cache="http://127.0.0.1:$port" \
     --execution_log_json_file="$scratch/exec.json" //...) >"$scratch/build.log" 2>&1
  local status=$?
  echo "bazel, $2: $((SECONDS - began)) s"
  python3 - "$scratch/exec.json" >"$scratch/spawns" <<'PY'
import json, sys
text = open(sys.argv[1]).read() if __import__("os").path.exists(sys.argv[1]) else ""
decoder, at = json.JSONDecoder(), 0
while True:
    while at < len(text) and text[at].isspace():
        at += 1
    if at >= len(text):
        break
    spawn, at = decoder.raw_decode(text, at)
    outputs = [o["path"] for o in spawn.get("actualOutputs", [])] or ["-"]
    print(spawn.get("mnemonic", "-"), "hit" if spawn.get("remoteCacheHit") else "ran", outputs[0])
PY
  return $status
}

# What the programs write by hand for the schemas of package $2 of $1.
same_as_by_hand() {  # same_as_by_hand <workspace> <package> <rule> <program> <output folder>
  local hand=$scratch/hand/$2
  rm -rf "$hand"
  mkdir -p "$hand"
  cp -r "$1/$2/Protol" "$hand/"
  (cd "$hand" && "$bin_dir/$4" >/dev/null) || bad "$4 by hand failed"
  diff -r "$hand/$5" "$1/bazel-bin/$2/$3/$5" >"$scratch/diff" 2>&1 ||
    bad "$3: the rule's files differ from $4's by hand:"$'\n'"$(cat "$scratch/diff")"
}

a=$scratch/a
build "$a" "first build (the programs compiled)" || bad "the first build failed:"$'\n'"$(cat "$scratch/build.log")"
same_as_by_hand "$a" config config_java tarnel Protocal_java
same_as_by_hand "$a" server server_go fenrik Protocal_go
same_as_by_hand "$a" client client_ts quorvi Protocal
for output in config/config_java/Protocal_java/.java config/config_java/Protocal_java/..java client/client_ts/Protocal/.ts; do
  [ -f "$a/bazel-bin/$output" ] || bad "no $output: the rule left out a schema whose name starts with a dot"
done
grep -c '^Protogen ran' "$scratch/spawns" | grep -qx 3 || bad "the first build did not run the three rules:"$'\n'"$(cat "$scratch/spawns")"

build "$a" "second build" || bad "the second build failed:"$'\n'"$(cat "$scratch/build.log")"
[ -s "$scratch/spawns" ] && bad "a second build ran actions:"$'\n'"$(cat "$scratch/spawns")"

printf '\nmessage AddedByAnEdit {\n  int32 id = 1;\n}\n' >>"$a/config/Protol/items.proto"
build "$a" "after an edit of one schema" || bad "the build after an edit failed:"$'\n'"$(cat "$scratch/build.log")"
grep -qx 'Protogen ran bazel-out/[^/]*/bin/config/config_java/Protocal_java/[^/]*\.java' "$scratch/spawns" &&
  [ "$(wc -l <"$scratch/spawns")" = 1 ] ||
  bad "an edit of config/Protol/items.proto ran other actions than config_java's:"$'\n'"$(cat "$scratch/spawns")"
same_as_by_hand "$a" config config_java tarnel Protocal_java

b=$scratch/b
build "$b" "second clone, with the remote cache" || bad "the build of the second clone failed:"$'\n'"$(cat "$scratch/build.log")"
grep -q 'remote cache hit' "$scratch/build.log" || bad "Bazel reports no remote cache hit:"$'\n'"$(cat "$scratch/build.log")"
[ "$(grep -c '^Protogen hit' "$scratch/spawns")" = 3 ] ||
  bad "the second clone did not take the three rules' outputs from the cache:"$'\n'"$(cat "$scratch/spawns")"
grep -q '^Protogen ran' "$scratch/spawns" && bad "a program ran in the second clone:"$'\n'"$(cat "$scratch/spawns")"
echo "second clone: $(grep -c ' hit ' "$scratch/spawns") of $(wc -l <"$scratch/spawns") spawns from the remote cache"
same_as_by_hand "$b" config config_java tarnel Protocal_java
same_as_by_hand "$b" client client_ts quorvi Protocal

printf 'syntax = "proto3";\nmessage Broken {\n' >"$a/client/Protol/broken.proto"
build "$a" "with a broken schema" && bad "a broken schema did not fail the build"
grep -qF 'Error parsing .proto file:' "$scratch/build.log" ||
  bad "the failed action does not show quorvi's console:"$'\n'"$(cat "$scratch/build.log")"
grep -qF 'client/Protol/broken.proto:3:1: error: found "" but expected [' "$scratch/build.log" ||
  bad "the failed action does not name client/Protol/broken.proto:3:1:"$'\n'"$(cat "$scratch/build.log")"

# A contributor's first command in a copy of this tree: the files git has
# (committed or not, as they are now), the links as links.
tree=$scratch/tree
mkdir "$tree"
git -C "$source" ls-files -z --cached --others --exclude-standard |
  tar -C "$source" --null -T - --ignore-failed-read -cf - 2>"$scratch/tar.log" | tar -C "$tree" -xf - ||
  { cat "$scratch/tar.log"; echo "FAIL: copying the tree"; exit 1; }
started+=("$tree")
began=$SECONDS
(cd "$tree" && bazel --output_user_root="$root" build --jobs=3 --override_repository=rules_cc="$tree/bazel/rules_cc" \
   --override_repository=rules_java="$rules_java" //...) >"$scratch/tree.log" 2>&1 ||
  bad "bazel build //... in a copy of this tree failed:"$'\n'"$(cat "$scratch/tree.log")"
echo "bazel, //... of a copy of this tree: $((SECONDS - began)) s"
for program in "${names[@]}"; do
  [ -x "$tree/bazel-bin/programs/$program" ] || bad "bazel build //... made no programs/$program"
done
exit $fail
