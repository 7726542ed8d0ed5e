#!/usr/bin/env bash
# Makes, once, what the programs we hand out are run in by the handout tests,
# in <folder> (outside the clone, so that a later run finds it):
#   debian11             a Debian 11 root: debootstrap's minimal variant, from
#                        Debian's own mirror, with Debian 11's own nodejs and
#                        npm for the npm package (added to a root that an
#                        earlier version of this script made without them)
#   qemu-aarch64-static  qemu's arm64 emulator, linked statically, to run the
#                        arm64 programs inside a root; taken from Debian's
#                        qemu-user-static package without installing it (it
#                        would replace qemu-user-binfmt)
# Each is made beside its place and moved there whole, so that an
# interrupted run leaves nothing half-made for the tests to take; packages
# added to an earlier root go in in place, and a run after an interrupted
# one finishes them (the test that needs them looks for npx).
# Usage: make_roots.sh <folder>  (as root: debootstrap, apt-get)
set -euo pipefail
dir=$1
mkdir -p "$dir"
# One run at a time (a CI run and a session's, say): each would remove the
# other's half-made root.
exec 9>"$dir/.lock"
flock 9

root=$dir/debian11
# What the tests run in the root besides the programs: the npm package, by
# Debian 11's own node and npm.
packages=(nodejs npm)
has_packages() {  # every one of them installed and configured in root $1
  local status
  status=$(dpkg-query --root="$1" -W -f='${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null) &&
    ! grep -qvx 'ii ' <<<"$status"
}
# Installs them in root $1 from its own archive (bullseye) by its own apt,
# first finishing what an interrupted earlier install left.
add_packages() {
  cp /etc/resolv.conf "$1/etc/resolv.conf"
  { chroot "$1" dpkg --configure -a &&
    chroot "$1" apt-get update -q &&
    DEBIAN_FRONTEND=noninteractive chroot "$1" apt-get install -y -q --no-install-recommends "${packages[@]}" &&
    chroot "$1" apt-get clean &&
    rm -rf "$1"/var/lib/apt/lists/*
  } >"$dir/apt.log" 2>&1 && has_packages "$1" ||
    { tail -20 "$dir/apt.log" >&2; echo "installing ${packages[*]} in $1 failed; the log: $dir/apt.log" >&2; exit 1; }
  rm -f "$dir/apt.log"
  echo "${packages[*]} installed in $1"
}
if [ ! -x "$root/bin/sh" ] || [ ! -f "$root/etc/debian_version" ]; then
  command -v debootstrap >/dev/null || { echo "debootstrap not found (apt-get install -y debootstrap)" >&2; exit 1; }
  # A failed debootstrap can leave the root's /proc mounted.
  umount "$root.partial/proc" 2>/dev/null || true
  rm -rf "$root.partial"
  debootstrap --variant=minbase bullseye "$root.partial" http://deb.debian.org/debian >"$dir/debootstrap.log" 2>&1 ||
    { tail -20 "$dir/debootstrap.log" >&2; echo "debootstrap failed; its log: $dir/debootstrap.log" >&2; exit 1; }
  rm -rf "$root.partial"/var/cache/apt/archives/*.deb
  add_packages "$root.partial"
  mv "$root.partial" "$root"
  rm -f "$dir/debootstrap.log"
  echo "Debian $(cat "$root/etc/debian_version") root made in $root"
elif ! has_packages "$root"; then
  # A root that an earlier version of this script made: the packages added
  # in place, where the tests that may be running in it find it as it was.
  add_packages "$root"
fi

qemu=$dir/qemu-aarch64-static
if [ ! -x "$qemu" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && apt-get download -q qemu-user-static >/dev/null 2>&1) ||
    (apt-get update -qq && cd "$work" && apt-get download -q qemu-user-static >/dev/null)
  dpkg-deb -x "$work"/qemu-user-static_*.deb "$work/x"
  cp "$work/x/usr/bin/qemu-aarch64-static" "$qemu.partial"
  mv "$qemu.partial" "$qemu"
  echo "qemu-aarch64-static put in $qemu"
fi
