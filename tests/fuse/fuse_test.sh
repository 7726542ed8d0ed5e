#!/usr/bin/env bash
# The golden cases, the kills and the save fallbacks on a file system without
# unnamed files: a FUSE mount (bindfs) of a tmpfs folder, as the shared
# folders of VMs and containers and network file systems are; and the
# in-memory system of the tests held to what that mount does.
# Usage: fuse_test.sh <e2e_test> <crash_test> <pipeline_test>
set -uo pipefail
e2e=$1 crash=$2 pipeline=$3
skip() { echo "SKIP: $*"; exit 77; }
[ -e /dev/fuse ] || skip "no /dev/fuse here, so no FUSE mount can be made"
command -v bindfs >/dev/null || skip "bindfs not installed (apt-get install -y bindfs)"
base=/dev/shm
[ -d "$base" ] || base=${TMPDIR:-/tmp}
scratch=$(mktemp -d "$base/protogen-fuse-XXXXXX")
unmount() {
  fusermount3 -u "$scratch/mnt" 2>/dev/null || fusermount -u "$scratch/mnt" 2>/dev/null || umount "$scratch/mnt" 2>/dev/null
}
trap 'unmount; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/backing" "$scratch/mnt"
bindfs "$scratch/backing" "$scratch/mnt" 2>"$scratch/err" || skip "cannot mount bindfs here: $(cat "$scratch/err")"
grep -q " $scratch/mnt fuse" /proc/mounts || skip "bindfs did not mount $scratch/mnt"

# Which way a new file is saved there.
if python3 -c 'import os,sys; os.open(sys.argv[1], os.O_TMPFILE | os.O_WRONLY, 0o644)' "$scratch/mnt" 2>/dev/null; then
  echo "note: this FUSE mount takes unnamed files; the named temporary files are tested by the portable build"
else
  echo "the mount refuses unnamed files: new files go through named temporary files"
fi

fail=0
PROTOGEN_SCRATCH=$scratch/mnt "$e2e" --gtest_brief=1 || { echo "FAIL: golden cases on FUSE"; fail=1; }
PROTOGEN_SCRATCH=$scratch/mnt "$crash" --gtest_brief=1 || { echo "FAIL: kills and fallbacks on FUSE"; fail=1; }
PROTOGEN_SCRATCH=$scratch/mnt "$pipeline" --gtest_brief=1 --gtest_filter='Conformance.*' ||
  { echo "FAIL: the in-memory system differs from FUSE"; fail=1; }
exit $fail
