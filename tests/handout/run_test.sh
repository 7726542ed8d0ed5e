#!/usr/bin/env bash
# Programs as we hand them out, run where users run them, through the golden
# cases and the corpus run: the same files, console and exit status as the
# golden files and as this build's own programs.
#   empty     in a root that holds nothing but the programs and a static shell
#             (Debian's busybox-static), and for arm64 ones the static qemu
#   debian11  in the Debian 11 root of make_roots.sh, with /proc mounted
#   qemu      arm64 programs under qemu-aarch64 with no sysroot: nothing of
#             an arm64 C library anywhere
# A root gets a tmpfs of its own for the programs and the scratch folders
# (tmpfs lets the golden cases arrange their listing order), in a mount
# namespace of this test's own, so that the mounts end with it.
# Usage: run_test.sh empty|debian11|qemu <programs folder> x86_64|arm64 <roots folder>
#          <e2e_test> <realworld_test> <program>...
set -euo pipefail
place=$1 programs=$2 cpu=$3 roots=$4 e2e=$5 realworld=$6
shift 6
names=("$@")
here=$(cd "$(dirname "$0")" && pwd -P)
skip() { echo "SKIP: $*"; exit 77; }

for p in "${names[@]}"; do
  [ -x "$programs/$p" ] || { echo "FAIL: no program $programs/$p"; exit 1; }
done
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
  debian11)
    [ -f "$roots/debian11/etc/debian_version" ] ||
      skip "no Debian 11 root in $roots/debian11 (tests/handout/make_roots.sh $roots, as root, with debootstrap)" ;;
  qemu)
    [ "$cpu" = arm64 ] || { echo "FAIL: qemu runs arm64 programs"; exit 1; }
    command -v qemu-aarch64 >/dev/null || skip "qemu-aarch64 not found (apt-get install -y qemu-user)" ;;
  *) echo "FAIL: no place $place"; exit 1 ;;
esac

# Inside the mount namespace from here on, for the roots.
if [ "$place" != qemu ] && [ -z "${PROTOGEN_IN_NAMESPACE:-}" ]; then
  PROTOGEN_IN_NAMESPACE=1 exec unshare --mount --propagation private "$0" "$place" "$programs" "$cpu" \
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
  debian11)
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
  for p in "${names[@]}"; do cp "$programs/$p" "$bin/"; done
  runner=("$here/in_root.sh" "$root")
  if [ "$cpu" = arm64 ]; then
    cp "$roots/qemu-aarch64-static" "$bin/qemu-aarch64"
    runner+=("${bin#"$root"}/qemu-aarch64")
  fi
  mkdir "$root/tmp/scratch"
  export PROTOGEN_SCRATCH=$root/tmp/scratch PROTOGEN_COPY_SCHEMAS=1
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
"$e2e" --gtest_brief=1 --gtest_filter="${golden%:}" >"$scratch/golden.txt" 2>&1 || fail=1
"$realworld" --gtest_brief=1 --gtest_filter="${corpus%:}" >"$scratch/corpus.txt" 2>&1 || fail=1
for run in golden corpus; do
  grep -E '^\[  (PASSED|FAILED|SKIPPED) ' "$scratch/$run.txt" | sed "s/^/$run: /" || true
  grep -q '^\[  PASSED  \] [1-9]' "$scratch/$run.txt" || { echo "FAIL: $run: no case passed"; fail=1; }
done
# Every golden case must run: a skipped one could not arrange its input here.
if grep -q '^\[  SKIPPED \]' "$scratch/golden.txt"; then
  echo "FAIL: golden cases skipped"; fail=1
fi
[ $fail = 0 ] || { cat "$scratch/golden.txt" "$scratch/corpus.txt"; echo "FAIL: the programs of $programs in $place"; }
exit $fail
