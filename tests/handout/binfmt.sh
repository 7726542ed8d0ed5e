# Sourced by make_roots.sh and wine_test.sh, each in a mount namespace of its
# own (unshare --mount --propagation private). aarch64_binfmt lets the arm64
# programs of a root run here, emulated: the kernel hands them to qemu's
# arm64 emulator through binfmt_misc, as Debian's qemu-user-binfmt registers
# it (/usr/lib/binfmt.d/qemu-aarch64.conf). Without the F flag the kernel
# looks the emulator up in the root, so the root holds a static one at the
# path the entry names (make_roots.sh puts it there).
#
# binfmt_misc is mounted here, in this namespace alone, when it is not yet;
# the entry is registered when missing. Entries are the kernel's, shared by
# every mount of binfmt_misc: while another test's mount lives they stay for
# it, and on Linux 6.7 and later they go with the last mount (this
# namespace's, at its end), so that nothing stays registered after the
# tests; earlier kernels keep the entry until the machine restarts, as
# qemu-user-binfmt's own registration at boot would. Two tests that register
# at once: one write fails, and the entry is there for both.
# aarch64_binfmt_undo unmounts what aarch64_binfmt mounted (for a trap).
# Usage: aarch64_binfmt <root>   (prints why not and returns 1 when it cannot)
aarch64_binfmt_mounted=
aarch64_binfmt() {
  local root=$1 misc=/proc/sys/fs/binfmt_misc conf=/usr/lib/binfmt.d/qemu-aarch64.conf entry interpreter flags
  entry=$misc/qemu-aarch64
  grep -qw binfmt_misc /proc/filesystems || { echo "this kernel has no binfmt_misc"; return 1; }
  if [ ! -f $misc/register ]; then
    mount -t binfmt_misc protogen-binfmt $misc || { echo "mounting binfmt_misc on $misc failed"; return 1; }
    aarch64_binfmt_mounted=$misc
  fi
  if [ ! -f $entry ]; then
    [ -f $conf ] || { echo "no $conf (apt-get install -y qemu-user-binfmt)"; return 1; }
    cat $conf >$misc/register 2>/dev/null || true
  fi
  [ -f $entry ] || { echo "registering $conf in $misc failed"; return 1; }
  [ "$(head -1 $entry)" = enabled ] || { echo "$entry is disabled"; return 1; }
  interpreter=$(sed -n 's/^interpreter //p' $entry)
  flags=$(sed -n 's/^flags: //p' $entry)
  [[ $flags == *F* ]] || [ -x "$root$interpreter" ] ||
    { echo "$entry runs $interpreter, which $root does not hold"; return 1; }
}
aarch64_binfmt_undo() {
  [ -z "$aarch64_binfmt_mounted" ] || umount "$aarch64_binfmt_mounted" 2>/dev/null || true
  aarch64_binfmt_mounted=
}
