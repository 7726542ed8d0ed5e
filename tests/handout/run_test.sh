#!/usr/bin/env bash
# Programs as we hand them out, run where users run them, through the golden
# cases and the corpus run: the same files, console and exit status as the
# golden files and as this build's own programs.
#   empty     in a root that holds nothing but the programs and a static shell
#             (Debian's busybox-static), and for arm64 ones the static qemu
#   debian11  in the Debian 11 root of make_roots.sh, with /proc mounted
#   qemu      arm64 programs under qemu-aarch64 with no sysroot: nothing of
#             an arm64 C library anywhere
#   debian11-npx  the npm package's tarball (in place of a programs folder)
#             installed by Debian 11's own npm, offline, into a fresh project
#             in the Debian 11 root, and quorvi run as `npx quorvi` by
#             Debian 11's node, with no network: npm installs it without a
#             warning (none of engines), and npx passes the program's files,
#             console and exit status through
# A root gets a tmpfs of its own for the programs and the scratch folders
# (tmpfs lets the golden cases arrange their listing order), in a mount
# namespace of this test's own, so that the mounts end with it.
# Usage: run_test.sh empty|debian11|qemu <programs folder> x86_64|arm64 <roots folder>
#          <e2e_test> <realworld_test> <program>...
#        run_test.sh debian11-npx <quorvi-*.tgz> x86_64 <roots folder> <e2e_test> <realworld_test> quorvi
set -euo pipefail
place=$1 programs=$2 cpu=$3 roots=$4 e2e=$5 realworld=$6
shift 6
names=("$@")
here=$(cd "$(dirname "$0")" && pwd -P)
. "$here/cases.sh"
skip() { echo "SKIP: $*"; exit 77; }

if [ "$place" = debian11-npx ]; then
  [ -f "$programs" ] || { echo "FAIL: no npm package $programs"; exit 1; }
else
  for p in "${names[@]}"; do
    [ -x "$programs/$p" ] || { echo "FAIL: no program $programs/$p"; exit 1; }
  done
fi
if [ "$place" != qemu ]; then
  [ "$(id -u)" = 0 ] || skip "a root needs chroot and mount, which need root"
  command -v unshare >/dev/null && command -v chroot >/dev/null || skip "unshare and chroot not found (util-linux, coreutils)"
  if [ "$cpu" = arm64 ]; then
    [ -x "$roots/qemu-aarch64-static" ] ||
      skip "no $roots/qemu-aarch64-static for arm64 programs in a root (tests/handout/make_roots.sh $roots)"
  fi
fi
case $place in
  empty)
    shell=$(command -v busybox || true)
    [ -n "$shell" ] && ! readelf -l "$shell" | grep -q INTERP ||
      skip "no static busybox (apt-get install -y busybox-static)" ;;
  debian11|debian11-npx)
    [ -f "$roots/debian11/etc/debian_version" ] ||
      skip "no Debian 11 root in $roots/debian11 (tests/handout/make_roots.sh $roots, as root, with debootstrap)"
    [ "$place" = debian11 ] || [ -x "$roots/debian11/usr/bin/npx" ] ||
      skip "no npm in the Debian 11 root (tests/handout/make_roots.sh $roots adds Debian 11's nodejs and npm)" ;;
  qemu)
    [ "$cpu" = arm64 ] || { echo "FAIL: qemu runs arm64 programs"; exit 1; }
    command -v qemu-aarch64 >/dev/null || skip "qemu-aarch64 not found (apt-get install -y qemu-user)" ;;
  *) echo "FAIL: no place $place"; exit 1 ;;
esac

# Inside the mount namespace from here on, for the roots; for npm, in a
# network namespace too, so that nothing can come from the registry.
if [ "$place" != qemu ] && [ -z "${PROTOGEN_IN_NAMESPACE:-}" ]; then
  namespaces=(--mount --propagation private)
  [ "$place" != debian11-npx ] || namespaces+=(--net)
  PROTOGEN_IN_NAMESPACE=1 exec unshare "${namespaces[@]}" "$0" "$place" "$programs" "$cpu" \
    "$roots" "$e2e" "$realworld" "${names[@]}"
fi

scratch=$(mktemp -d)
trap 'umount "$scratch/root" 2>/dev/null || true; rm -rf "$scratch"' EXIT
emulator=()
case $place in
  empty)
    root=$scratch/root
    mkdir "$root"
    mount -t tmpfs -o mode=0755 protogen-root "$root"
    mkdir "$root/bin" "$root/tmp"
    cp "$shell" "$root/bin/sh"
    ;;
  debian11|debian11-npx)
    root=$roots/debian11
    mount -t tmpfs -o mode=1777 protogen-tmp "$root/tmp"
    mount -t proc proc "$root/proc"
    mkdir "$root/tmp/bin"
    ;;
esac
if [ "$place" = qemu ]; then
  bin=$programs
  runner=(env -u QEMU_LD_PREFIX qemu-aarch64)
else
  if [ "$place" = empty ]; then bin=$root/bin; else bin=$root/tmp/bin; fi
  runner=("$here/in_root.sh" "$root")
  mkdir "$root/tmp/scratch"
  export PROTOGEN_SCRATCH=$root/tmp/scratch PROTOGEN_COPY_SCHEMAS=1
  if [ "$place" = debian11-npx ]; then
    # The scratch folder is the project: the cases run in folders below it,
    # where npx finds the project's quorvi, as from a project's subfolder.
    # npm's cache in the root's /tmp (this test's), not in the root's /root.
    printf '{\n  "name": "handout-project",\n  "version": "1.0.0",\n  "private": true\n}\n' \
      >"$root/tmp/scratch/package.json"
    cp "$programs" "$root/tmp/quorvi.tgz"
    export npm_config_cache=/tmp/npm-cache npm_config_update_notifier=false npm_config_audit=false \
           npm_config_fund=false
    chroot "$root" /bin/sh -c 'cd /tmp/scratch && npm install --offline --save-dev /tmp/quorvi.tgz' \
      >"$scratch/install.log" 2>&1 || { cat "$scratch/install.log"; echo "FAIL: npm install of $programs"; exit 1; }
    echo "Debian 11's node $(chroot "$root" node --version), npm $(chroot "$root" npm --version): npm install $(basename "$programs")"
    # No warning of any kind: an EBADENGINE one says that engines leaves this node out.
    if grep -q 'WARN' "$scratch/install.log"; then
      cat "$scratch/install.log"; echo "FAIL: npm install warns"; exit 1
    fi
    [ -x "$root/tmp/scratch/node_modules/.bin/quorvi" ] || { echo "FAIL: no node_modules/.bin/quorvi"; exit 1; }
    # npx quorvi, as a project runs it. npm 7 tells of a command that exits
    # non-zero in lines of its own on standard error ("npm ERR! code 1" and
    # on): those go, anything else stays for the cases to see.
    cat >"$bin/quorvi" <<'SH'
#!/bin/sh
err=$(mktemp)
npx quorvi "$@" 2>"$err"
status=$?
if [ $status -ne 0 ]; then grep -v -e '^npm ERR! ' -e '^$' "$err" >&2; else cat "$err" >&2; fi
rm -f "$err"
exit $status
SH
    chmod +x "$bin/quorvi"
  else
    for p in "${names[@]}"; do cp "$programs/$p" "$bin/"; done
  fi
  if [ "$cpu" = arm64 ]; then
    cp "$roots/qemu-aarch64-static" "$bin/qemu-aarch64"
    runner+=("${bin#"$root"}/qemu-aarch64")
  fi
fi
if [ "$place" = empty ]; then
  # Nothing in it but the shell, the programs (and the emulator).
  extra=$(cd "$root" && find . -mindepth 1 | sort | grep -vx -e ./bin -e ./bin/sh -e ./tmp -e ./tmp/scratch \
    -e ./bin/qemu-aarch64 $(printf -- '-e ./bin/%s ' "${names[@]}") || true)
  [ -z "$extra" ] || { echo "FAIL: the empty root holds more:"$'\n'"$extra"; exit 1; }
fi
export PROTOGEN_PROGRAMS=$bin PROTOGEN_RUNNER="${runner[*]}"
echo "programs of $programs in $place, as: $PROTOGEN_RUNNER $bin/<program>"

# Only the cases of the programs given.
golden=$(printf '*_%s:' "${names[@]}")
corpus=$(printf 'Corpus/CorpusRun.*/%s_*:' "${names[@]}")
fail=0
run_cases "$e2e" "$realworld" "${golden%:}" "${corpus%:}" "$scratch" "$programs in $place" || fail=1
exit $fail
