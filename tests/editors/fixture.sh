# Sourced by the tests of where users read the diagnostics.
#
# broken_protol
# makes a Protol folder of one good schema and four that fail as users' do:
#   shop.proto    a field without its ";": the error is at the next field;
#   notes.proto   a string that never ends (a lexical error);
#   道具.proto    Chinese text, a comment above and a string before the
#                 token on its own line, a Chinese name as the token: the
#                 units of a column part there (characters, bytes, screen);
#   dir.proto     a folder, which cannot be read: no line or column.
# Each problem with a place is a line of $1/expected.tsv:
#   path <tab> line <tab> column in characters <tab> column in bytes <tab>
#   screen column <tab> what the line holds from the token on
# and the failures without one are the lines of $1/unplaced.txt (the path).
# Usage: broken_protol <folder, made> <examples/Protol>
broken_protol() {
  local dir=$1 examples=$2
  mkdir -p "$dir/Protol/dir.proto"
  cp "$examples/items.proto" "$dir/Protol/"
  printf 'syntax = "proto3";\n\nmessage Shop {\n  int32 id = 1\n  string name = 2;\n}\n' >"$dir/Protol/shop.proto"
  printf 'syntax = "proto3";\nmessage Note {\n  string text = 1 [default = "never ends];\n}\n' >"$dir/Protol/notes.proto"
  printf 'syntax = "proto3";\n// 商店的道具\noption java_package = "道具表"; message 商品 {\n}\n' >"$dir/Protol/道具.proto"
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' \
    Protol/shop.proto 5 3 3 3 'string name = 2;' \
    Protol/notes.proto 3 30 30 30 '"never ends];' \
    Protol/道具.proto 3 38 44 41 '商品 {' >"$dir/expected.tsv"
  printf '%s\n' Protol/dir.proto >"$dir/unplaced.txt"
}

# The start of a reader's test, in $source: skips when the reader is not
# installed; sets $scratch (removed at the end), $fail, a UTF-8 locale, and
# $recipe, the README's recipe for the reader, written out.
# Usage: reader_test <reader's command> <its Debian package> <recipe's path>
reader_test() {
  command -v "$1" >/dev/null || { echo "SKIP: $1 not installed (apt-get install -y $2)"; exit 77; }
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  export LANG=C.UTF-8 LC_ALL=C.UTF-8
  fail=0
  "$source/tests/build/readme_recipes.sh" "$source/README.md" "$scratch/r"
  recipe=$scratch/r/$3
  [ -s "$recipe" ] || { echo "FAIL: README has no recipe $3"; exit 1; }
}
bad() { echo "FAIL: $*"; fail=1; }
# Whether a reader visited each failure with a place, and no other, at its
# token: <visits> holds a line per visit, with the file, the line and what
# the line holds from there on in its <fields> (as cut names them).
# Usage: on_tokens <what failed, for the line that says so> <program's folder> <visits> <fields>
on_tokens() {
  cut -f"$4" "$3" | LC_ALL=C sort >"$2/got"
  cut -f1,2,6 "$2/expected.tsv" | LC_ALL=C sort >"$2/want"
  diff "$2/want" "$2/got" >"$2/diff" || bad "$1 (file, line, the line from there on):"$'\n'"$(cat "$2/diff")"
}
