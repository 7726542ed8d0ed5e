#!/usr/bin/env bash
# Makes, once, what the programs we hand out are run in by the handout tests,
# in <folder> (outside the clone, so that a later run finds it):
#   debian11             a Debian 11 root: debootstrap's minimal variant, from
#                        Debian's own mirror
#   qemu-aarch64-static  qemu's arm64 emulator, linked statically, to run the
#                        arm64 programs inside a root; taken from Debian's
#                        qemu-user-static package without installing it (it
#                        would replace qemu-user-binfmt)
# Each is made beside its place and moved there whole, so that an
# interrupted run leaves nothing half-made for the tests to take.
# Usage: make_roots.sh <folder>  (as root: debootstrap, apt-get)
set -euo pipefail
dir=$1
mkdir -p "$dir"

root=$dir/debian11
if [ ! -x "$root/bin/sh" ] || [ ! -f "$root/etc/debian_version" ]; then
  command -v debootstrap >/dev/null || { echo "debootstrap not found (apt-get install -y debootstrap)" >&2; exit 1; }
  rm -rf "$root.partial"
  debootstrap --variant=minbase bullseye "$root.partial" http://deb.debian.org/debian >"$dir/debootstrap.log" 2>&1 ||
    { tail -20 "$dir/debootstrap.log" >&2; echo "debootstrap failed; its log: $dir/debootstrap.log" >&2; exit 1; }
  rm -rf "$root.partial"/var/cache/apt/archives/*.deb
  mv "$root.partial" "$root"
  rm -f "$dir/debootstrap.log"
  echo "Debian $(cat "$root/etc/debian_version") root made in $root"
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
