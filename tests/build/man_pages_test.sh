#!/usr/bin/env bash
# The manual pages render without a single groff warning and tell the
# console texts and the forms of the lines on standard error as the programs
# print them, and name an output as the programs do.
# Usage: man_pages_test.sh <man folder> <folder of the built programs> <program:folder:.extension>...
# with the row of the table of languages of each program.
set -euo pipefail
man_dir=$1 bin_dir=$2
shift 2
rows=("$@")
programs=("${rows[@]%%:*}")
command -v groff >/dev/null || { echo "SKIP: groff not found (apt-get install -y groff-base)"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# One schema holding every kind of line a successful run prints.
mkdir -p "$scratch/work/Protol"
cat > "$scratch/work/Protol/shop.proto" <<'PROTO'
syntax = "proto3";
package shop;
enum Rarity { RARITY_COMMON = 0; }
message Item { int32 id = 1; }
PROTO

for row in "${rows[@]}"; do
  IFS=: read -r program out ext <<<"$row"
  page=$man_dir/$program.1
  # -t: the type map is a table. The UTF-8 device is the one man uses on a
  # terminal; it has the Chinese glyphs that the console texts need.
  warnings=$(groff -t -man -ww -z -Tutf8 "$page" 2>&1 >/dev/null) || bad "$program.1: groff failed"
  [ -z "$warnings" ] || bad "$program.1: groff warnings:"$'\n'"$warnings"
  text=$(groff -t -man -Tutf8 -P-cbou "$page" 2>/dev/null | sed 's/[[:space:]]*$//')
  has() { grep -qxF -- "$1" <<<"$(sed 's/^[[:space:]]*//' <<<"$text")" || bad "$program.1 lacks the line: $1"; }

  for section in NAME SYNOPSIS DESCRIPTION "TYPE MAP" "WHAT THE OUTPUT DOES NOT MAP" CONSOLE \
                 "STANDARD ERROR" "EXIT STATUS" FILES EXAMPLES "SEE ALSO"; do
    grep -qx "$section" <<<"$text" || bad "$program.1 has no section $section"
  done
  siblings=$(printf '%s\n' "${programs[@]}" | grep -vx "$program" | sed 's/$/(1)/' | paste -sd' ')
  grep -A1 -x "SEE ALSO" <<<"$text" | tail -1 | tr -d ',' | sed 's/^ *//' | grep -qxF "$siblings" ||
    bad "$program.1: SEE ALSO does not name $siblings"
  sed -n '/^SYNOPSIS$/{n;p}' <<<"$text" | grep -qx " *$program" || bad "$program.1: SYNOPSIS is not the bare program name"

  # Each line the program prints, as it prints it (trailing space aside).
  rm -rf "${scratch:?}/work/$out"
  (cd "$scratch/work" && "$bin_dir/$program" >"$scratch/console.txt" 2>"$scratch/stderr.txt") || bad "$program failed"
  while IFS= read -r line; do
    line=$(sed 's/^[[:space:]]*//; s/[[:space:]]*$//' <<<"$line")
    [ -z "$line" ] || has "$line"
  done <"$scratch/console.txt"
  # The failure lines, with their placeholders as the page names them (the
  # completion line is one of those of the run above).
  for line in "Error opening .proto file: error" "Error parsing .proto file: error" \
              "Failed to create directory: error" "失败 配置文件./$out/name$ext err=error" \
              "配置文件已生成 ./$out/name$ext"; do
    has "$line"
  done

  # Standard error: nothing when every schema succeeds; over a broken schema
  # a line of the form the page gives, then the count with the program's name.
  [ ! -s "$scratch/stderr.txt" ] || bad "$program wrote on standard error in a run that succeeded"
  broken=$scratch/broken/$program
  mkdir -p "$broken/Protol"
  printf 'syntax = "proto3";\nmessage Broken {\n' >"$broken/Protol/broken.proto"
  (cd "$broken" && "$bin_dir/$program" >/dev/null 2>"$scratch/stderr.txt") && bad "$program passes a broken schema"
  grep -qE '^Protol/broken\.proto:[0-9]+:[0-9]+: error: ' "$scratch/stderr.txt" ||
    bad "$program: no file:line:column: error: line on standard error:"$'\n'"$(cat "$scratch/stderr.txt")"
  tail -1 "$scratch/stderr.txt" | grep -qx "$program: 1 of 1 schemas failed" ||
    bad "$program: standard error does not end with the count:"$'\n'"$(cat "$scratch/stderr.txt")"
  for line in "file:line:column: error: message" "file: error: message" "$program: failed of schemas schemas failed"; do
    has "$line"
  done

  # An output is named after the entry without its final .proto.
  names=$scratch/names/$program
  mkdir -p "$names/Protol"
  cp "$scratch/work/Protol/shop.proto" "$names/Protol/shop.proto.proto"
  (cd "$names" && "$bin_dir/$program" >/dev/null) || bad "$program failed on shop.proto.proto"
  [ -f "$names/$out/shop.proto$ext" ] || bad "$program: shop.proto.proto gives no $out/shop.proto$ext"
  tr -s ' \n' '  ' <<<"$text" | grep -qF "./Protol/shop.proto.proto gives ./$out/shop.proto$ext" ||
    bad "$program.1 does not say that ./Protol/shop.proto.proto gives ./$out/shop.proto$ext"
done
exit $fail
