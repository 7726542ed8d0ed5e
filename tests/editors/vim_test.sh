#!/usr/bin/env bash
# Each program's diagnostics in Vim's quickfix list, read by the real Vim
# (vim -es, no vimrc) over a run on broken schemas (fixture.sh):
#   - :cgetfile of standard error with Vim's default 'errorformat': an entry
#     for each failure with a place, with its file, line and column as
#     printed, and :cc puts the cursor on the token where the line before it
#     is ASCII; the failures without a place and the count are lines of text;
#   - the README's Vim recipe (recipe vim/protogen.vim), then :make as a user
#     types it, whose log is the console and standard error together, or
#     :cfile of standard error: the same entries and no other (the console's
#     own lines name no file), and the cursor on the token after Chinese
#     text too.
# Usage: vim_test.sh <source folder> <folder of the built programs> <program:folder:.extension>...
set -uo pipefail
source=$(cd "$1" && pwd) bin_dir=$(cd "$2" && pwd)
shift 2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/fixture.sh"
reader_test vim vim vim/protogen.vim
vim_in() {  # vim_in <folder> <Ex command>...: Vim without a vimrc, in the folder
  local dir=$1 args=()
  shift
  for c in "$@"; do args+=(-c "$c"); done
  (cd "$dir" && timeout 60 vim -Nes -u NONE -i NONE "${args[@]}" -c "source $here/quickfix.vim" -c 'qa!' \
     </dev/null >"$dir/vim.log" 2>&1) || { bad "vim failed:"$'\n'"$(cat "$dir/vim.log")"; return 1; }
}

for row in "$@"; do
  program=${row%%:*}
  work=$scratch/$program
  mkdir -p "$work"
  broken_protol "$work" "$source/examples/Protol"
  (cd "$work" && "$bin_dir/$program" >/dev/null 2>stderr.txt)
  [ $? = 1 ] || bad "$program: the exit status is not 1"

  # Standard error alone, with the default 'errorformat'.
  vim_in "$work" 'cgetfile stderr.txt' || continue
  while IFS=$'\t' read -r path line chars bytes _screen token; do
    entry=$(grep -F -- "$(printf 'entry\t%s\t%s\t%s\t' "$path" "$line" "$chars")" "$work/quickfix.tsv" | head -1)
    if [ -z "$entry" ]; then
      bad "$program: no quickfix entry $path:$line:$chars:"$'\n'"$(cat "$work/quickfix.tsv")"
    elif [ "$chars" = "$bytes" ] && [ "${entry##*$'\t'}" != "$token" ]; then
      bad "$program: :cc of $path:$line:$chars puts the cursor on \"${entry##*$'\t'}\", not on \"$token\""
    fi
  done <"$work/expected.tsv"
  entries=$(grep -c '^entry' "$work/quickfix.tsv")
  [ "$entries" = "$(wc -l <"$work/expected.tsv")" ] ||
    bad "$program: $entries entries, not $(wc -l <"$work/expected.tsv"):"$'\n'"$(cat "$work/quickfix.tsv")"
  while read -r path; do
    grep -q "^text	$path: error: " "$work/quickfix.tsv" || bad "$program: no line of text for $path"
  done <"$work/unplaced.txt"
  grep -qxF "$(printf 'text\t%s: 4 of 5 schemas failed' "$program")" "$work/quickfix.tsv" ||
    bad "$program: the count is no line of text:"$'\n'"$(cat "$work/quickfix.tsv")"

  # The README's recipe, then :make with the program as 'makeprg', or
  # :cfile of standard error.
  for read in 'silent make' 'cfile stderr.txt'; do
    rm -rf "$work/Protocal"*
    vim_in "$work" "source $recipe" "set makeprg=$bin_dir/$program" "$read" || continue
    grep '^entry' "$work/quickfix.tsv" >"$work/entries.tsv"
    on_tokens "$program: :${read#silent } with the README's recipe gives other entries" "$work" "$work/entries.tsv" 2,3,5
  done
done
[ $fail = 0 ] && echo "vim: $# programs' failures in the quickfix list, the cursor on each token"
exit $fail
