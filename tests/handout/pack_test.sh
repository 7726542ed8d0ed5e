#!/usr/bin/env bash
# What we hand out outside the Debian package, made as the package workflow
# makes it and unpacked into <out> for the tests that run it: the tarball of
# each handed-out build (cpack, as its package preset does) and the npm
# package of quorvi (target npm_package). Then what can be read from the
# files themselves:
#   - every Linux program is for its processor and needs no shared library:
#     no program interpreter, no NEEDED entry (readelf); its ABI note names
#     the lowest kernel that the README states;
#   - every macOS program is Mach-O for its processor, loads libSystem alone,
#     states macOS 11.0 as its lowest, takes none of the Linux calls, and its
#     code signature, ad hoc and required on arm64, matches (macho_check.py);
#   - the npm package holds a folder for each handed-out build.
# A build that is not made here (no cross compiler, no zig) is named, and
# left out.
# Usage: pack_test.sh <build folder> <source folder> <out> <handed-out preset>...
set -euo pipefail
build=$1 source=$2 out=$3
shift 3
presets=("$@")
here=$(cd "$(dirname "$0")" && pwd)
command -v readelf >/dev/null || { echo "SKIP: readelf not found (binutils)"; exit 77; }
command -v python3 >/dev/null || { echo "SKIP: python3 not found"; exit 77; }
fail=0
bad() { echo "FAIL: $*"; fail=1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
rm -rf "$out"
mkdir -p "$out/tarballs"

declare -A tarball=([linux-x64]=Linux-x86_64 [linux-arm64]=Linux-arm64
                    [macos-arm64]=Darwin-arm64 [macos-x64]=Darwin-x86_64)
declare -A npm_folder=([linux-x64]=linux-x64 [linux-arm64]=linux-arm64
                       [macos-arm64]=darwin-arm64 [macos-x64]=darwin-x64)
for preset in linux-x64 linux-arm64 macos-arm64 macos-x64; do
  [[ " ${presets[*]} " == *" $preset "* ]] ||
    echo "note: the $preset programs are not built here, so not checked (cmake/other_builds.cmake)"
done

# The tarballs.
for preset in "${presets[@]}"; do
  name=protogen-$version-${tarball[$preset]}
  cpack --config "$source/build/$preset/CPackConfig.cmake" -G TGZ -B "$out/tarballs" \
    >"$out/cpack-$preset.log" 2>&1 || { cat "$out/cpack-$preset.log"; bad "cpack of $preset"; continue; }
  [ -f "$out/tarballs/$name.tar.gz" ] || { ls "$out/tarballs"; bad "no $name.tar.gz"; continue; }
  mkdir -p "$out/$preset"
  tar -xzf "$out/tarballs/$name.tar.gz" -C "$out/$preset" --strip-components=1
  for program in tarnel fenrik quorvi; do
    [ -x "$out/$preset/bin/$program" ] || bad "$name.tar.gz holds no bin/$program"
  done
done

# The npm package, from the same builds.
cmake --build "$build" --target npm_package >"$out/npm.log" 2>&1 ||
  { cat "$out/npm.log"; bad "the npm_package target"; }
if [ -f "$build/quorvi-$version.tgz" ]; then
  mkdir -p "$out/npm"
  tar -xzf "$build/quorvi-$version.tgz" -C "$out/npm" --strip-components=1
  for preset in "${presets[@]}"; do
    [ -x "$out/npm/${npm_folder[$preset]}/quorvi" ] || bad "the npm package holds no ${npm_folder[$preset]}/quorvi"
  done
  extra=$(cd "$out/npm" && ls -d *-*/ 2>/dev/null | tr -d / | while read -r f; do
    found=0
    for preset in "${presets[@]}"; do [ "${npm_folder[$preset]}" = "$f" ] && found=1; done
    [ $found = 1 ] || echo "$f"
  done)
  [ -z "$extra" ] || bad "the npm package holds builds that are not made here: $extra"
fi

# What each program needs.
elf_check() {  # elf_check <program> <machine as readelf names it> <lowest kernel>
  local machine kernel
  machine=$(readelf -h "$1" | sed -n 's/^ *Machine: *//p')
  [ "$machine" = "$2" ] || bad "$1 is for $machine, not $2"
  kernel=$(readelf -n "$1" | sed -n 's/^ *OS: Linux, ABI: *//p')
  [ "$kernel" = "$3" ] || bad "$1 states Linux ${kernel:-(nothing)} as the lowest kernel, not $3"
  ! readelf -l "$1" | grep -q 'INTERP' || bad "$1 names a program interpreter: $(readelf -l "$1" | grep -A1 INTERP | tail -1)"
  ! readelf -d "$1" | grep -q '(NEEDED)' || bad "$1 needs shared libraries:"$'\n'"$(readelf -d "$1" | grep '(NEEDED)')"
}
declare -A machine=([linux-x64]="Advanced Micro Devices X86-64" [linux-arm64]="AArch64")
declare -A kernel=([linux-x64]=3.2.0 [linux-arm64]=3.7.0)
declare -A mac_cpu=([macos-arm64]=arm64 [macos-x64]=x86_64)
checked=0
for preset in "${presets[@]}"; do
  files=()
  for program in tarnel fenrik quorvi; do
    [ -f "$out/$preset/bin/$program" ] && files+=("$out/$preset/bin/$program")
  done
  [ -f "$out/npm/${npm_folder[$preset]}/quorvi" ] && files+=("$out/npm/${npm_folder[$preset]}/quorvi")
  for f in "${files[@]}"; do
    case $preset in
      linux-*) elf_check "$f" "${machine[$preset]}" "${kernel[$preset]}" ;;
      macos-*) python3 "$here/macho_check.py" "$f" "${mac_cpu[$preset]}" 11.0 || fail=1 ;;
    esac
    checked=$((checked + 1))
  done
done
echo "$checked programs checked, from: ${presets[*]}"
exit $fail
