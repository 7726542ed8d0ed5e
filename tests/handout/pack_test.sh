#!/usr/bin/env bash
# What we hand out outside the Debian package, made as the package workflow
# makes it and unpacked into <out> for the tests that run it: the tarball or
# zip of each handed-out build (cpack, as the package workflow does) and the
# npm package of quorvi (target npm_package). Then what can be read from the
# files themselves:
#   - every Linux program is for its processor and needs no shared library:
#     no program interpreter, no NEEDED entry (readelf); its ABI note names
#     the lowest kernel that the README states;
#   - every macOS program is Mach-O for its processor, loads libSystem alone,
#     states macOS 11.0 as its lowest, takes none of the Linux calls, and its
#     code signature, ad hoc and required on arm64, matches (macho_check.py);
#   - every Windows program is PE32+ for its processor and the console, and
#     loads no DLL but KERNEL32.dll, msvcrt.dll and the UCRT's api-ms-win-*
#     (pe_check.py), which is shown to catch a C++ runtime DLL on a copy of
#     one with its msvcrt.dll import renamed libc++.dll; each zip holds one
#     top folder with bin\ and the programs, README.txt, LICENSE.txt and
#     problem-matcher.json, and nothing else, as the README's install line
#     in PowerShell names it;
#   - each tarball and zip carries the users' README (short, naming every
#     program, with CRLF line ends in a zip) and the problem matcher for CI
#     logs (share/protogen/ in a tarball);
#   - the npm package holds a folder for each handed-out build.
# A build that is not made here (no cross compiler, no zig) is named, and
# left out.
# Usage: pack_test.sh <build folder> <source folder> <out> <handed-out preset>... -- <program>...
set -euo pipefail
build=$1 source=$2 out=$3
shift 3
presets=() names=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do presets+=("$1"); shift; done
[ $# -gt 0 ] && shift
names=("$@")
here=$(cd "$(dirname "$0")" && pwd)
command -v readelf >/dev/null || { echo "SKIP: readelf not found (binutils)"; exit 77; }
command -v python3 >/dev/null || { echo "SKIP: python3 not found"; exit 77; }
fail=0
bad() { echo "FAIL: $*"; fail=1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
rm -rf "$out"
mkdir -p "$out/tarballs"

declare -A tarball=([linux-x64]=Linux-x86_64 [linux-arm64]=Linux-arm64
                    [macos-arm64]=Darwin-arm64 [macos-x64]=Darwin-x86_64
                    [windows-x64]=Windows-x86_64 [windows-arm64]=Windows-arm64)
declare -A npm_folder=([linux-x64]=linux-x64 [linux-arm64]=linux-arm64
                       [macos-arm64]=darwin-arm64 [macos-x64]=darwin-x64
                       [windows-x64]=win32-x64 [windows-arm64]=win32-arm64)
exe() { case $1 in windows-*) echo .exe ;; esac; }
for preset in linux-x64 linux-arm64 macos-arm64 macos-x64 windows-x64 windows-arm64; do
  [[ " ${presets[*]} " == *" $preset "* ]] ||
    echo "note: the $preset programs are not built here, so not checked (cmake/other_builds.cmake)"
done

# The tarballs, and the zips for Windows.
for preset in "${presets[@]}"; do
  name=protogen-$version-${tarball[$preset]}
  case $preset in windows-*) generator=ZIP file=$name.zip ;; *) generator=TGZ file=$name.tar.gz ;; esac
  cpack --config "$source/build/$preset/CPackConfig.cmake" -G $generator -B "$out/tarballs" \
    >"$out/cpack-$preset.log" 2>&1 || { cat "$out/cpack-$preset.log"; bad "cpack of $preset"; continue; }
  [ -f "$out/tarballs/$file" ] || { ls "$out/tarballs"; bad "no $file"; continue; }
  mkdir -p "$out/$preset.unpacked"
  (cd "$out/$preset.unpacked" && cmake -E tar xf "$out/tarballs/$file")
  [ "$(ls -A "$out/$preset.unpacked")" = "$name" ] ||
    bad "$file holds other than one folder $name: $(ls -A "$out/$preset.unpacked" | tr '\n' ' ')"
  mv "$out/$preset.unpacked/$name" "$out/$preset"
  rmdir "$out/$preset.unpacked" 2>/dev/null || true
  for program in "${names[@]}"; do
    [ -x "$out/$preset/bin/$program$(exe $preset)" ] || bad "$file holds no bin/$program$(exe $preset)"
  done
  if [ $generator = ZIP ]; then
    held=$(cd "$out/$preset" && find . -type f | LC_ALL=C sort | tr '\n' ' ')
    expected=$( (printf '%s\n' ./LICENSE.txt ./README.txt ./problem-matcher.json; printf './bin/%s.exe\n' "${names[@]}") |
                LC_ALL=C sort | tr '\n' ' ')
    [ "$held" = "$expected" ] || bad "$file holds $held"
    readme=$out/$preset/README.txt matcher=$out/$preset/problem-matcher.json
    # Windows' line ends, every one of them.
    [ "$(grep -c $'\r$' "$readme")" = "$(wc -l <"$readme")" ] || bad "$file: README.txt has lines without CRLF"
  else
    readme=$out/$preset/README.md matcher=$out/$preset/share/protogen/problem-matcher.json
    ! grep -q $'\r' "$readme" || bad "$file: README.md has carriage returns"
  fi
  # The users' README, short, with every program, and the problem matcher.
  if [ -f "$readme" ]; then
    [ "$(wc -c <"$readme")" -lt 8000 ] || bad "$file: $(basename "$readme") is $(wc -c <"$readme") bytes, no short README"
    for section in Install Run "When a schema fails" More; do
      grep -qE "^## $section"$'\r?$' "$readme" || bad "$file: $(basename "$readme") has no section $section"
    done
    for program in "${names[@]}"; do
      grep -qF "| \`$program\` |" "$readme" || bad "$file: $(basename "$readme") does not name $program"
    done
  else
    bad "$file holds no users' README"
  fi
  cmp -s "$matcher" "$source/docs/handout/problem-matcher.json" || bad "$file holds no problem matcher ($matcher)"
done

# The README's install line in PowerShell names the x86-64 zip and its bin\
# folder as they are made.
if [[ " ${presets[*]} " == *" windows-x64 "* ]]; then
  "$source/tests/build/readme_recipes.sh" "$source/README.md" "$out/recipes"
  name=protogen-$version-${tarball[windows-x64]}
  grep -qF "$name.zip" "$out/recipes/windows/install.ps1" && grep -qF "$name\bin" "$out/recipes/windows/install.ps1" ||
    bad "the README's windows/install.ps1 does not name $name.zip and $name\bin:"$'\n'"$(cat "$out/recipes/windows/install.ps1")"
fi

# The npm package, from the same builds.
cmake --build "$build" --target npm_package >"$out/npm.log" 2>&1 ||
  { cat "$out/npm.log"; bad "the npm_package target"; }
if [ -f "$build/quorvi-$version.tgz" ]; then
  mkdir -p "$out/npm"
  tar -xzf "$build/quorvi-$version.tgz" -C "$out/npm" --strip-components=1
  for preset in "${presets[@]}"; do
    [ -x "$out/npm/${npm_folder[$preset]}/quorvi$(exe $preset)" ] ||
      bad "the npm package holds no ${npm_folder[$preset]}/quorvi$(exe $preset)"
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
declare -A windows_cpu=([windows-x64]=x86_64 [windows-arm64]=arm64)
checked=0
for preset in "${presets[@]}"; do
  files=()
  for program in "${names[@]}"; do
    [ -f "$out/$preset/bin/$program$(exe $preset)" ] && files+=("$out/$preset/bin/$program$(exe $preset)")
  done
  [ -f "$out/npm/${npm_folder[$preset]}/quorvi$(exe $preset)" ] &&
    files+=("$out/npm/${npm_folder[$preset]}/quorvi$(exe $preset)")
  for f in "${files[@]}"; do
    case $preset in
      linux-*) elf_check "$f" "${machine[$preset]}" "${kernel[$preset]}" ;;
      macos-*) python3 "$here/macho_check.py" "$f" "${mac_cpu[$preset]}" 11.0 || fail=1 ;;
      windows-*) python3 "$here/pe_check.py" "$f" "${windows_cpu[$preset]}" || fail=1 ;;
    esac
    checked=$((checked + 1))
  done
done
# The check of the DLLs fails a program that loads a C++ runtime DLL: a copy
# of one whose msvcrt.dll is renamed libc++.dll, a name of the same length.
for preset in windows-x64 windows-arm64; do
  f=$out/$preset/bin/${names[0]}.exe
  [ -f "$f" ] || continue
  python3 - "$f" "$out/libcxx.exe" <<'PY'
import re, sys
data = open(sys.argv[1], "rb").read()
patched, n = re.subn(rb"(?i)msvcrt\.dll\0", b"libc++.dll\0", data)
if n == 0:
    sys.exit("no msvcrt.dll in " + sys.argv[1])
open(sys.argv[2], "wb").write(patched)
PY
  said=$(python3 "$here/pe_check.py" "$out/libcxx.exe" "${windows_cpu[$preset]}") &&
    bad "pe_check.py passes a program that loads libc++.dll"
  grep -q 'loads libc++.dll' <<<"$said" || bad "pe_check.py on a program that loads libc++.dll says: $said"
  break
done
echo "$checked programs checked, from: ${presets[*]}"
exit $fail
