#!/usr/bin/env bash
# The Debian package, made by CPack from this build tree, holds the
# programs in /usr/bin and their gzipped manual pages in /usr/share/man/man1,
# declares what it depends on, carries the licence and the changelog kept in
# the repository, passes lintian without an error or a warning (when lintian
# is installed), and its programs, unpacked into a scratch folder, write on
# the examples exactly what the built programs write.
# Usage: package_test.sh <build folder> <source folder> <program:folder:.extension>...
# with the row of the table of languages of each program.
# For a cross build: ARCH=<Debian architecture> RUNNER="<emulator command>"
# package_test.sh ..., the programs then run through the emulator.
set -euo pipefail
build=$1 source=$2
shift 2
rows=("$@")
arch=${ARCH:-$(dpkg --print-architecture)}
read -r -a runner <<<"${RUNNER:-}"
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool not found (apt-get install -y dpkg-dev)"; exit 77; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; echo "FAIL: cpack"; exit 1; }
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { ls -R "$scratch/out"; echo "FAIL: not one .deb"; exit 1; }
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = protogen ] || bad "Package: $(field Package)"
[[ "$(field Version)" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || bad "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || bad "Architecture: $(field Architecture), not $arch"
[[ "$(field Maintainer)" =~ ^.+\ \<.+@.+\>$ ]] || bad "Maintainer: $(field Maintainer)"
[[ "$(field Depends)" == *libc6* ]] || bad "Depends not computed from the programs: '$(field Depends)'"
description=$(field Description)
summary=$(head -1 <<<"$description")
[ -n "$summary" ] && [ "$(wc -l <<<"$description")" -gt 1 ] || bad "no summary and long description"
[ "$(grep -cxF " $summary" <<<"$description")" -eq 0 ] || bad "the summary is repeated in the long description"
[ -z "$(awk 'length > 80' <<<"$description")" ] || bad "Description lines longer than 80 characters"
[ "$(basename "$deb")" = "protogen_$(field Version)_$(field Architecture).deb" ] || bad "file name $(basename "$deb")"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
for row in "${rows[@]}"; do
  program=${row%%:*}
  [ -x "$root/usr/bin/$program" ] || bad "no /usr/bin/$program"
  page=$root/usr/share/man/man1/$program.1.gz
  if [ -f "$page" ]; then
    gzip -t "$page" || bad "$program.1.gz is no gzip file"
    cmp -s <(gzip -dc "$page") "$source/man/$program.1" || bad "$program.1.gz is not man/$program.1"
  else
    bad "no /usr/share/man/man1/$program.1.gz"
  fi
done
doc=$root/usr/share/doc/protogen
cmp -s "$doc/copyright" "$source/cmake/debian/copyright" || bad "no doc/protogen/copyright as in cmake/debian/copyright"
if [ -f "$doc/changelog.gz" ]; then
  cmp -s <(gzip -dc "$doc/changelog.gz") "$source/CHANGELOG" || bad "changelog.gz is not CHANGELOG"
  top=$(sed -n '1s/^protogen (\([^)]*\)) .*/\1/p' "$source/CHANGELOG")
  [ "$top" = "$(field Version)" ] || bad "CHANGELOG's latest entry is '$top', the package $(field Version)"
else
  bad "no /usr/share/doc/protogen/changelog.gz"
fi
unexpected=$(cd "$root" && find . -type f | grep -v -e '^./usr/bin/' -e '^./usr/share/man/man1/' \
  -e '^./usr/share/doc/protogen/' || true)
[ -z "$unexpected" ] || bad "files outside bin, man and doc:"$'\n'"$unexpected"

if command -v lintian >/dev/null; then
  # Errors and warnings fail (exit status 2); informational tags do not.
  lintian --no-cfg --fail-on error,warning "$deb" >"$scratch/lintian.txt" 2>&1 ||
    bad "lintian:"$'\n'"$(grep -v '^running with root privileges' "$scratch/lintian.txt")"
else
  echo "skipped: lintian not found (apt-get install -y lintian)"
fi

# The unpacked programs and the built ones, on the examples: same files, same console.
for row in "${rows[@]}"; do
  IFS=: read -r program folder _ <<<"$row"
  for side in unpacked built; do
    mkdir -p "$scratch/$side-$program"
    cp -r "$source/examples/Protol" "$scratch/$side-$program/"
  done
  (cd "$scratch/unpacked-$program" && "${runner[@]}" "$root/usr/bin/$program" >../unpacked-$program.txt) ||
    bad "unpacked $program failed"
  (cd "$scratch/built-$program" && "${runner[@]}" "$build/programs/$program" >../built-$program.txt) ||
    bad "built $program failed"
  diff -r "$scratch/built-$program" "$scratch/unpacked-$program" || bad "$program writes other files"
  diff "$scratch/built-$program.txt" "$scratch/unpacked-$program.txt" || bad "$program prints otherwise"
  [ "$(ls "$scratch/unpacked-$program/$folder" | wc -l)" -eq 3 ] || bad "$program wrote not 3 files"
done
exit $fail
