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
#   wine                 a Wine prefix for the Windows programs, made by
#                        Debian's wine64 (wineboot -i) and set to Windows 10
#                        (what the programs are made for, and what Windows'
#                        own node needs); left out, with a note, where wine64
#                        is not installed
#   debian12-arm64       a Debian 12 root for arm64 (debootstrap's minimal
#                        variant) with Debian's arm64 wine64, to run the
#                        Windows arm64 programs: the static emulator above at
#                        the path that qemu-user-binfmt's entry names, and a
#                        Wine prefix in /wine, set to Windows 10 too; every
#                        arm64 program in it runs emulated (binfmt.sh)
# Each is made beside its place and moved there whole, so that an
# interrupted run leaves nothing half-made for the tests to take; packages
# added to an earlier root go in in place, and a run after an interrupted
# one finishes them (the test that needs them looks for npx).
# Usage: make_roots.sh <folder>  (as root: debootstrap, apt-get)
# A Wine prefix must be owned by the user who runs Wine: the tests that use
# it run as the user who made it.
set -euo pipefail
dir=$1
here=$(cd "$(dirname "$0")" && pwd -P)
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

# A Wine prefix: made by wineboot -i, then set to Windows 10, each step
# waited for until the registry is written out (wineserver -w). -all: none of
# Wine's own messages.
# Usage: run_wine <root, / for this system> <prefix, a path in it> <program> <argument>...
run_wine() {
  local root=$1 prefix=$2
  shift 2
  if [ "$root" = / ]; then
    WINEPREFIX=$prefix WINEDEBUG=-all /usr/lib/wine/wine64 "$@" && WINEPREFIX=$prefix /usr/lib/wine/wineserver64 -w
  else
    WINEPREFIX=$prefix WINEDEBUG=-all chroot "$root" /usr/lib/wine/wine64 "$@" &&
      WINEPREFIX=$prefix chroot "$root" /usr/lib/wine/wineserver64 -w
  fi
}
is_windows10() { grep -q '^"ProductName"="Microsoft Windows 10"' "$1/system.reg"; }
windows10() {  # windows10 <root> <prefix in it>: Wine's default is Windows 7
  run_wine "$1" "$2" winecfg /v win10 >"$dir/winecfg.log" 2>&1 && is_windows10 "${1%/}$2" ||
    { cat "$dir/winecfg.log" >&2; echo "winecfg /v win10 failed in ${1%/}$2; its log: $dir/winecfg.log" >&2; exit 1; }
  rm -f "$dir/winecfg.log"
}
new_prefix() {  # new_prefix <root> <prefix in it>
  local at=${1%/}$2
  rm -rf "$at"
  run_wine "$1" "$2" wineboot -i >"$dir/wineboot.log" 2>&1 ||
    { cat "$dir/wineboot.log" >&2; echo "wineboot failed; its log: $dir/wineboot.log" >&2; exit 1; }
  [ -f "$at/system.reg" ] ||
    { cat "$dir/wineboot.log" >&2; echo "wineboot wrote no prefix in $at" >&2; exit 1; }
  rm -f "$dir/wineboot.log"
  windows10 "$1" "$2"
}

prefix=$dir/wine
if [ ! -f "$prefix/system.reg" ]; then
  if [ ! -x /usr/lib/wine/wine64 ]; then
    echo "note: no /usr/lib/wine/wine64 (apt-get install -y wine64): no Wine prefix made, the Windows programs are not run"
  else
    new_prefix / "$prefix.partial"
    mv "$prefix.partial" "$prefix"
    echo "Wine prefix made in $prefix"
  fi
elif ! is_windows10 "$prefix"; then
  # A prefix that an earlier version of this script made, set in place.
  windows10 / "$prefix"
  echo "Wine prefix $prefix set to Windows 10"
fi

# The arm64 root. Debootstrap's first stage unpacks it here; its second
# stage, apt and Wine run in it, emulated, in a mount namespace of their own
# (binfmt_misc and the root's /proc mounted there alone, and unmounted at
# its end whatever happens).
arm64=$dir/debian12-arm64
if [ ! -f "$arm64/wine/system.reg" ]; then
  command -v debootstrap >/dev/null || { echo "debootstrap not found (apt-get install -y debootstrap)" >&2; exit 1; }
  [ -f /usr/lib/binfmt.d/qemu-aarch64.conf ] ||
    { echo "no /usr/lib/binfmt.d/qemu-aarch64.conf (apt-get install -y qemu-user-binfmt)" >&2; exit 1; }
  rm -rf "$arm64.partial"
  debootstrap --arch=arm64 --foreign --variant=minbase bookworm "$arm64.partial" http://deb.debian.org/debian \
    >"$dir/debootstrap.log" 2>&1 ||
    { tail -20 "$dir/debootstrap.log" >&2; echo "debootstrap failed; its log: $dir/debootstrap.log" >&2; exit 1; }
  mkdir -p "$arm64.partial/usr/libexec/qemu-binfmt"
  cp "$qemu" "$arm64.partial/usr/libexec/qemu-binfmt/aarch64-binfmt-P"
  export -f run_wine is_windows10 windows10 new_prefix
  export dir
  unshare --mount --propagation private bash -euo pipefail -c '
    . "$1/binfmt.sh"
    root=$2
    trap "umount \"$root/proc\" 2>/dev/null || true; aarch64_binfmt_undo" EXIT
    aarch64_binfmt "$root" >&2
    chroot "$root" /debootstrap/debootstrap --second-stage >>"$dir/debootstrap.log" 2>&1 ||
      { tail -20 "$dir/debootstrap.log" >&2; echo "debootstrap --second-stage failed; its log: $dir/debootstrap.log" >&2; exit 1; }
    rm -f "$dir/debootstrap.log"
    # Wine needs /proc (else it cannot load ntdll.so).
    mount -t proc proc "$root/proc"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    { chroot "$root" apt-get update -q &&
      DEBIAN_FRONTEND=noninteractive chroot "$root" apt-get install -y -q --no-install-recommends wine64 &&
      chroot "$root" apt-get clean && rm -rf "$root"/var/lib/apt/lists/*
    } >"$dir/apt.log" 2>&1 ||
      { tail -20 "$dir/apt.log" >&2; echo "installing wine64 in $root failed; the log: $dir/apt.log" >&2; exit 1; }
    rm -f "$dir/apt.log"
    new_prefix "$root" /wine
  ' make_roots "$here" "$arm64.partial"
  mv "$arm64.partial" "$arm64"
  echo "Debian $(cat "$arm64/etc/debian_version") arm64 root with wine64" \
    "$(dpkg-query --admindir="$arm64/var/lib/dpkg" -W -f='${Version}' wine64) made in $arm64"
fi
