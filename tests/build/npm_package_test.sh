#!/usr/bin/env bash
# The npm package of quorvi, packed from this build tree (target npm_package)
# and installed offline into a scratch project by the README's own line:
# its package.json carries what npm and a user need; npx quorvi and the
# README's npm recipe (npm run build) write exactly what the built quorvi
# writes, npx prints the same console and standard error, and both fail on a
# broken schema, naming it; the package holds the problem matcher for CI logs.
# The launcher passes a program's output, exit status and signal through,
# and on a platform the package holds no build for exits 1 with one line.
# Usage: npm_package_test.sh <build folder> <source folder>
set -euo pipefail
build=$1 source=$2
for tool in node npm; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool not found (apt-get install -y nodejs npm)"; exit 77; }
done
[ -d "$source/tests/node_modules/typescript" ] || { echo "SKIP: no TypeScript (cd tests && npm ci)"; exit 77; }
grep -q '^PROTOGEN_HANDOUT:BOOL=ON$' "$build/CMakeCache.txt" ||
  { echo "SKIP: the npm package is made from the handed-out builds, which this build does not make (PROTOGEN_HANDOUT=ON, as in the dev preset)"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }
broken() { printf 'syntax = "proto3";\nmessage Broken {\n' >"$1/Protol/broken.proto"; }
# Offline, with a cache of its own: nothing comes from the registry or from
# this user's cache.
export npm_config_offline=true npm_config_cache=$scratch/npm-cache npm_config_audit=false \
       npm_config_fund=false npm_config_update_notifier=false
# A quorvi on PATH that must never be the one run: npm's own comes first.
mkdir -p "$scratch/path"
printf '#!/bin/sh\necho "quorvi from PATH ran" >&2\nexit 9\n' >"$scratch/path/quorvi"
chmod +x "$scratch/path/quorvi"
export PATH="$scratch/path:$PATH"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
cmake --build "$build" --target npm_package >"$scratch/pack.log" 2>&1 ||
  { cat "$scratch/pack.log"; echo "FAIL: the npm_package target"; exit 1; }
tarball=$build/quorvi-$version.tgz
[ -f "$tarball" ] || { cat "$scratch/pack.log"; echo "FAIL: no $tarball"; exit 1; }
mkdir -p "$scratch/protogen/build/npm"
cp "$tarball" "$scratch/protogen/build/npm/"

recipes=$scratch/r
"$(dirname "$0")/readme_recipes.sh" "$source/README.md" "$recipes"
for f in npm-install.sh client/package.json client/tsconfig.json ci/github-step.sh; do
  [ -s "$recipes/$f" ] || { echo "FAIL: README has no recipe $f"; exit 1; }
done
client=$scratch/client
mkdir -p "$client"
cp "$recipes/client/package.json" "$recipes/client/tsconfig.json" "$client/"
cp -r "$source/examples/Protol" "$client/"
# The project as it stands after its own npm install: the recipe's TypeScript
# installed and locked, as tests/ has it (the same devDependencies).
cp -r "$source/tests/node_modules" "$source/tests/package-lock.json" "$client/"
# The README's install line, with its clone of this repository in the scratch folder.
sed "s|~/protogen/|$scratch/protogen/|g" "$recipes/npm-install.sh" >"$scratch/install.sh"
(cd "$client" && bash -euo pipefail "$scratch/install.sh") >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; echo "FAIL: the README's npm install line"; exit 1; }
package=$client/node_modules/quorvi
[ -d "$package" ] || { echo "FAIL: no node_modules/quorvi"; exit 1; }

# What npm reads, and what the package holds: a folder per packed platform.
problems=$(node - "$package" "$version" <<'JS'
const fs = require('fs'), path = require('path');
const [dir, version] = process.argv.slice(2);
const p = JSON.parse(fs.readFileSync(path.join(dir, 'package.json'), 'utf8'));
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
const problems = [];
const want = (ok, what) => { if (!ok) problems.push(what); };
want(p.name === 'quorvi', `name ${p.name}`);
want(p.version === version, `version ${p.version}, the project's ${version}`);
want(p.license === 'Apache-2.0', `license ${p.license}`);
want(p.bin && p.bin.quorvi && fs.existsSync(path.join(dir, p.bin.quorvi)), 'bin.quorvi names no file');
want(p.engines && p.engines.node, 'no engines.node');
want(p.repository && p.repository.url, 'no repository.url');
const builds = fs.readdirSync(dir).filter((f) => /^[a-z0-9]+-[a-z0-9]+$/.test(f)).sort();
want(builds.length > 0, 'no platform folder');
for (const b of builds) {
  const name = b.startsWith('win32-') ? 'quorvi.exe' : 'quorvi';
  const program = path.join(dir, b, name);
  want(fs.existsSync(program) && (fs.statSync(program).mode & 0o111), `${b}/${name} is no program`);
}
const [oses, cpus] = [0, 1].map((i) => [...new Set(builds.map((b) => b.split('-')[i]))].sort());
want(same([...p.os].sort(), oses), `os ${JSON.stringify(p.os)} for the folders ${builds}`);
want(same([...p.cpu].sort(), cpus), `cpu ${JSON.stringify(p.cpu)} for the folders ${builds}`);
want(/quorvi/.test(fs.readFileSync(path.join(dir, 'README.md'), 'utf8')), 'no README.md about quorvi');
want(/SPDX-License-Identifier: Apache-2\.0/.test(fs.readFileSync(path.join(dir, 'LICENSE'), 'utf8')),
     'LICENSE names no Apache-2.0');
const matcher = path.join(dir, 'problem-matcher.json');
want(fs.existsSync(matcher) && JSON.parse(fs.readFileSync(matcher, 'utf8')).problemMatcher,
     'no problem-matcher.json with a problemMatcher');
console.log(problems.join('\n'));
JS
) || bad "reading the installed package.json failed"
[ -z "$problems" ] || bad "the installed package:"$'\n'"$problems"
# The README's CI step names the problem matcher where the package put it.
matcher=$(sed -n 's|^echo "::add-matcher::\$PWD/\(.*\)"$|\1|p' "$recipes/ci/github-step.sh")
[ -n "$matcher" ] && cmp -s "$client/$matcher" "$source/docs/handout/problem-matcher.json" ||
  bad "the README's ci/github-step.sh names no problem matcher of the installed package: $(cat "$recipes/ci/github-step.sh")"
own=$(node -p 'process.platform + "-" + process.arch')
[ -x "$package/$own/quorvi" ] || bad "the package holds no $own build"
for entry in linux-arm64:linux-arm64:quorvi macos-arm64:darwin-arm64:quorvi macos-x64:darwin-x64:quorvi \
             windows-x64:win32-x64:quorvi.exe windows-arm64:win32-arm64:quorvi.exe; do
  IFS=: read -r preset folder name <<<"$entry"
  other=$source/build/$preset/programs/$name
  [ ! -f "$other" ] || [ -f "$package/$folder/$name" ] || bad "$other exists, the package has no $folder/$name"
done

# npx quorvi and the built quorvi, on the examples and with a broken schema:
# the same files, the same console, the same standard error (nothing, then
# the broken schema's lines), the same exit status.
twin=$scratch/twin
mkdir -p "$twin"
cp -r "$source/examples/Protol" "$twin/"
for round in examples broken; do
  status=0; (cd "$client" && npx quorvi >"$scratch/npx.txt" 2>"$scratch/npx.err") || status=$?
  expected=0; (cd "$twin" && "$build/programs/quorvi" >"$scratch/built.txt" 2>"$scratch/built.err") || expected=$?
  [ $status -eq $expected ] || bad "$round: npx quorvi exits $status, quorvi $expected:"$'\n'"$(cat "$scratch/npx.err")"
  cmp -s "$scratch/npx.txt" "$scratch/built.txt" || bad "$round: npx quorvi prints otherwise:"$'\n'"$(diff "$scratch/built.txt" "$scratch/npx.txt")"
  cmp -s "$scratch/npx.err" "$scratch/built.err" ||
    bad "$round: npx quorvi writes otherwise to standard error:"$'\n'"$(diff "$scratch/built.err" "$scratch/npx.err")"
  [ $round = broken ] || [ ! -s "$scratch/npx.err" ] || bad "$round: npx quorvi wrote to standard error"
  [ $round = examples ] || grep -q '^Protol/broken\.proto:3:1: error: ' "$scratch/npx.err" ||
    bad "$round: npx quorvi does not name the broken schema on standard error"
  diff -r "$twin/Protocal" "$client/Protocal" || bad "$round: npx quorvi writes other files"
  [ $round = broken ] || { broken "$client"; broken "$twin"; }
done
[ $expected -eq 1 ] || bad "the built quorvi exits $expected on a broken schema"

rm -rf "$client/Protocal" "$client/Protol/broken.proto"
rm "$twin/Protol/broken.proto"
(cd "$client" && npm run build) >"$scratch/build.log" 2>&1 || bad "npm run build:"$'\n'"$(cat "$scratch/build.log")"
(cd "$twin" && rm -rf Protocal && "$build/programs/quorvi" >/dev/null) || bad "the built quorvi failed"
diff -r "$twin/Protocal" "$client/Protocal" || bad "npm run build writes other files than quorvi"
broken "$client"
(cd "$client" && npm run build) >"$scratch/build.log" 2>&1 && bad "npm run build passes a broken schema"
grep -qF 'Protol/broken.proto:' "$scratch/build.log" ||
  bad "npm run build's log does not name Protol/broken.proto:"$'\n'"$(cat "$scratch/build.log")"

# The launcher with stand-ins for the program: what they print and how they
# end passes through as it is.
launcher=$scratch/launcher
cp -r "$package" "$launcher"
while IFS='|' read -r script want_status want_out want_err; do
  printf '#!/bin/sh\n%s\n' "$script" >"$launcher/$own/quorvi"
  # Started by node, which tells an exit status from the signal that ended it.
  status=$(node -e '
    const fs = require("fs"), [launcher, out, err] = process.argv.slice(1);
    const run = require("child_process").spawnSync(process.execPath, [launcher], {stdio: ["ignore", "pipe", "pipe"]});
    fs.writeFileSync(out, run.stdout);
    fs.writeFileSync(err, run.stderr);
    console.log(run.signal || run.status);' "$launcher/bin/quorvi.js" "$scratch/out" "$scratch/err")
  [ "$status" = "$want_status" ] || bad "launcher on '$script': ended by $status, not $want_status"
  cmp -s "$scratch/out" <(printf "$want_out") || bad "launcher on '$script': stdout '$(cat "$scratch/out")'"
  cmp -s "$scratch/err" <(printf "$want_err") || bad "launcher on '$script': stderr '$(cat "$scratch/err")'"
done <<'CASES'
printf 'a\n\nb'; echo e >&2; exit 3|3|a\n\nb|e\n
exit 0|0||
kill -TERM $$|SIGTERM||
kill -PIPE $$|141||
CASES

# On a platform the package holds no build for: exit status 1, nothing on
# standard output, one line on standard error that names the platform and
# how to build from source.
for fake in "freebsd x64" "linux ppc64"; do
  read -r os cpu <<<"$fake"
  printf "Object.defineProperty(process, 'platform', {value: '%s'});\nObject.defineProperty(process, 'arch', {value: '%s'});\n" \
    "$os" "$cpu" >"$scratch/fake.js"
  status=0; node -r "$scratch/fake.js" "$package/bin/quorvi.js" >"$scratch/out" 2>"$scratch/err" || status=$?
  [ $status -eq 1 ] || bad "on $os-$cpu the launcher exits $status"
  [ ! -s "$scratch/out" ] || bad "on $os-$cpu the launcher prints on standard output"
  [ "$(wc -l <"$scratch/err")" -eq 1 ] && grep -qF "$os-$cpu" "$scratch/err" && grep -qF "cmake --build" "$scratch/err" ||
    bad "on $os-$cpu the launcher says:"$'\n'"$(cat "$scratch/err")"
done

# The program the launcher starts on each platform the package is made for,
# with process.platform and process.arch faked and spawnSync standing in for
# the start: a copy of the launcher beside a folder for each platform, each
# holding both a quorvi and a quorvi.exe, so that the name it picks shows.
choice=$scratch/choice
mkdir -p "$choice/bin"
cp "$package/bin/quorvi.js" "$package/package.json" "$choice/bin/"
mv "$choice/bin/package.json" "$choice/"
cat >"$scratch/fake_start.js" <<'JS'
const [os, cpu] = process.env.FAKE_PLATFORM.split('-');
Object.defineProperty(process, 'platform', {value: os});
Object.defineProperty(process, 'arch', {value: cpu});
require('child_process').spawnSync = (program) => {
  process.stdout.write(`${program}\n`);
  return {status: 0, signal: null};
};
JS
starts=(linux-x64:quorvi linux-arm64:quorvi darwin-arm64:quorvi darwin-x64:quorvi
        win32-x64:quorvi.exe win32-arm64:quorvi.exe)
for entry in "${starts[@]}"; do
  mkdir -p "$choice/${entry%%:*}"
  touch "$choice/${entry%%:*}/quorvi" "$choice/${entry%%:*}/quorvi.exe"
done
for entry in "${starts[@]}"; do
  platform=${entry%%:*}
  status=0
  started=$(FAKE_PLATFORM=$platform node -r "$scratch/fake_start.js" "$choice/bin/quorvi.js" 2>"$scratch/err") || status=$?
  [ $status -eq 0 ] && [ "$started" = "$choice/$platform/${entry#*:}" ] ||
    bad "on $platform the launcher starts '$started' (exit $status, $(cat "$scratch/err")), not $choice/$platform/${entry#*:}"
done
exit $fail
