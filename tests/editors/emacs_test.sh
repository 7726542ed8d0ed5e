#!/usr/bin/env bash
# Each program's diagnostics in Emacs' compilation-mode, in the real Emacs
# (emacs --batch -Q) over a run on broken schemas (fixture.sh), whose
# console and standard error both go to the compilation buffer:
#   - M-x compile with the program: next-error visits each failure with a
#     place, and no other line, at its file and line, and at its token where
#     the line before it is ASCII (Emacs counts screen columns, in which a
#     Chinese character is two);
#   - the README's Emacs recipe (recipe emacs/protogen.el), M-x
#     protogen-compile: the same visits, at the token after Chinese text too.
# Usage: emacs_test.sh <source folder> <folder of the built programs> <program:folder:.extension>...
set -uo pipefail
source=$(cd "$1" && pwd) bin_dir=$(cd "$2" && pwd)
shift 2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/fixture.sh"
reader_test emacs emacs-nox emacs/protogen.el
emacs_in() {  # emacs_in <folder> <Lisp that starts the run> <file to load first>...
  local dir=$1 run=$2 loads=()
  shift 2
  for f in "$@"; do loads+=(-l "$f"); done
  (cd "$dir" && PROTOGEN_COMPILE=$run timeout 60 emacs --batch -Q "${loads[@]}" -l "$here/next_error.el" \
     </dev/null >"$dir/emacs.log" 2>&1) || { bad "emacs failed:"$'\n'"$(cat "$dir/emacs.log")"; return 1; }
}
# visits <what> <program's folder> <field of expected.tsv that Emacs lands at>
visits() {
  LC_ALL=C sort "$2/next-error.tsv" >"$2/got"
  awk -F'\t' -v at="$3" '{ print $1 "\t" $2 "\t" $at }' "$2/expected.tsv" | LC_ALL=C sort >"$2/want"
  cut -f1,2,3 "$2/got" | diff "$2/want" - >"$2/diff" ||
    bad "$1: next-error visits other places (file, line, column in characters):"$'\n'"$(cat "$2/diff")"$'\n'"$(cat "$2/compilation.txt")"
}

for row in "$@"; do
  program=${row%%:*}
  work=$scratch/$program
  mkdir -p "$work"
  broken_protol "$work" "$source/examples/Protol"

  emacs_in "$work" "(compile \"$bin_dir/$program\")" || continue
  grep -q "^Compilation exited abnormally with code 1" "$work/compilation.txt" ||
    bad "$program: M-x compile did not end with the exit status 1:"$'\n'"$(cat "$work/compilation.txt")"
  # Screen columns: where a line holds Chinese text before the token, Emacs
  # lands as many characters short as the text has Chinese characters.
  awk -F'\t' 'BEGIN { OFS = "\t" } { $7 = $3 - ($5 - $3) } 1' "$work/expected.tsv" >"$work/screen.tsv"
  mv "$work/screen.tsv" "$work/expected.tsv"
  visits "$program: M-x compile" "$work" 7
  while IFS=$'\t' read -r path line chars bytes screen token _; do
    [ "$chars" = "$screen" ] || continue
    grep -qxF -- "$(printf '%s\t%s\t%s\t%s' "$path" "$line" "$chars" "$token")" "$work/next-error.tsv" ||
      bad "$program: next-error of $path:$line does not put point on \"$token\":"$'\n'"$(cat "$work/next-error.tsv")"
  done <"$work/expected.tsv"

  rm -rf "$work"/Protocal*
  emacs_in "$work" "(protogen-compile \"$bin_dir/$program\")" "$recipe" || continue
  visits "$program: M-x protogen-compile" "$work" 3
  on_tokens "$program: M-x protogen-compile: next-error puts point elsewhere than on the token" "$work" \
    "$work/next-error.tsv" 1,2,4
done
[ $fail = 0 ] && echo "emacs: $# programs' failures visited by next-error, at each token"
exit $fail
