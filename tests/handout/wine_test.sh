#!/usr/bin/env bash
# Windows programs as we hand them out, run under Wine (Debian's wine64, in
# the prefix that make_roots.sh made) through the golden cases (their
# failures too: no Protol, a file named Protol, a folder or a dangling link
# in the way of an output, a folder named as a schema, broken schemas), the
# rerun over an earlier run's output (an unchanged output keeps its inode
# and its last write time) and the corpus run: the same files, console and
# exit status as the golden files and as this build's own Linux programs.
# Usage: wine_test.sh <programs folder, with <program>.exe> <roots folder>
#          <e2e_test> <realworld_test> <program>...
set -euo pipefail
programs=$1 roots=$2 e2e=$3 realworld=$4
shift 4
names=("$@")
here=$(cd "$(dirname "$0")" && pwd -P)
. "$here/cases.sh"
wine=/usr/lib/wine/wine64
prefix=$roots/wine
skip() { echo "SKIP: $*"; exit 77; }

for p in "${names[@]}"; do
  [ -f "$programs/$p.exe" ] || { echo "FAIL: no program $programs/$p.exe"; exit 1; }
done
[ -x "$wine" ] || skip "no $wine (apt-get install -y wine64)"
[ -f "$prefix/system.reg" ] || skip "no Wine prefix in $prefix (tests/handout/make_roots.sh $roots)"
[ "$(stat -c %u "$prefix")" = "$(id -u)" ] ||
  skip "the Wine prefix $prefix is another user's, and Wine runs only in its own user's"

export WINEPREFIX=$prefix WINEDEBUG=-all
# Wine's server makes the files, with the file mode mask it started with.
umask 022
# One server for all the runs, kept 10 s after the last program ends rather
# than started anew for each. The first program also gets a prefix made by
# another Wine version updated, which would print on standard error.
/usr/lib/wine/wineserver -p10 2>/dev/null || true  # fails when one runs already
"$wine" cmd.exe /c exit 0 >/dev/null 2>&1 || { echo "FAIL: Wine runs no cmd.exe in $prefix"; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export PROTOGEN_PROGRAMS=$programs PROTOGEN_RUNNER=$here/in_wine.sh
# The corpus copied, not linked: the files of a Windows folder. Wine lists a
# folder's names sorted, readdir on tmpfs newest first: the corpus run
# prints the same lines in another order. (The golden cases arrange the
# listing in sorted order, which Wine gives as it is.)
export PROTOGEN_COPY_SCHEMAS=1 PROTOGEN_OTHER_LISTING_ORDER=1
echo "programs of $programs under $("$wine" --version), as: $PROTOGEN_RUNNER $programs/<program>"

# Only the cases of the programs given; the rerun runs all three. Not the
# schemas that are links leading nowhere or to themselves: Wine lists only
# the names it can look up, and leaves them out.
golden=$(printf '*_%s:' "${names[@]}")
corpus=$(printf 'Corpus/CorpusRun.*/%s_*:' "${names[@]}")
[ ${#names[@]} -lt 3 ] || golden+=Rerun.*
golden="${golden%:}-*link_failures_*"
fail=0
run_cases "$e2e" "$realworld" "$golden" "${corpus%:}" "$scratch" "$programs under Wine" || fail=1
exit $fail
