#!/usr/bin/env bash
# Every C# file velmar writes for the real-world corpus compiles alone with
# Mono's C# compiler (mcs -warnaserror, as C# 7.2, the highest it knows),
# apart from the classes of input below, which the output cannot serve as
# it stands: each named by the compiler's errors it gives. The files that do
# not compile are counted and named by class; an error of no class fails the
# test, as does a run of velmar that fails or misses a file.
# Usage: cs_compile_test.sh <corpus folder> <folder of the built programs>
# (one run of velmar per subfolder of the corpus).
set -uo pipefail
corpus=$1 bin_dir=$2
command -v mcs >/dev/null || { echo "SKIP: mcs not found (apt-get install -y mono-mcs)"; exit 77; }
[ -d "$corpus" ] || { echo "SKIP: corpus folder $corpus not found"; exit 77; }

# The classes: the compiler's error, and why the output gives it.
declare -A class_of=(
  [CS0246]=import [CS0234]=import [CS0400]=import [CS0305]=import
  [CS0426]=enclosing
  [CS0118]=shadowed
  [CS0101]=same_name
  [CS0102]=same_member
)
declare -A reason=(
  [import]="a type of another schema: imports are not read, so the file compiles only with that schema's output (one named List is taken for C#'s List<T>)"
  [shadowed]="a type named through a package that a field of its class is also named as (type.Percent beside a field type)"
  [enclosing]="a nested type named through its enclosing message (Outer.Inner): nested declarations are written at the top"
  [same_name]="two declarations of one name at the top: nested ones of one name, or an extend block of a message of the file"
  [same_member]="two members of one name: a field named as its class, written with '_', beside a field of that name"
)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0 files=0
bad() { echo "FAIL: $*"; fail=1; }

for dir in "$corpus"/*/; do
  folder=$(basename "$dir")
  work=$scratch/$folder
  mkdir -p "$work/Protol"
  # One entry per schema, named after its path below the folder ("/" as "__").
  while IFS= read -r -d '' path; do
    rel=${path#"$corpus/$folder/"}
    ln -s "$path" "$work/Protol/${rel//\//__}"
  done < <(find "$corpus/$folder" -name '*.proto' -type f -print0)
  (cd "$work" && "$bin_dir/velmar" >"$work.console") || bad "velmar failed on $folder: $(grep -m3 '^Error\|^失败' "$work.console")"
  want=$(ls "$work/Protol" | wc -l)
  got=$(ls "$work/Protocal_cs" | wc -l)
  [ "$got" -eq "$want" ] || bad "velmar wrote $got files for the $want schemas of $folder"
  files=$((files + got))
done

# Each file alone, side by side; its errors kept beside it.
find "$scratch" -path '*/Protocal_cs/*.cs' -print0 |
  xargs -0 -P "$(nproc)" -n 1 sh -c \
    'mcs -warnaserror -warn:4 -langversion:7.2 -target:library -out:"$0.dll" "$0" >"$0.log" 2>&1 || echo "$0" >"$0.failed"'

declare -A count example
failed=0
while IFS= read -r -d '' mark; do
  file=${mark%.failed}
  failed=$((failed + 1))
  codes=$(grep -o 'error CS[0-9]*' "$file.log" | sed 's/error //' | sort -u)
  [ -n "$codes" ] || { bad "${file#"$scratch/"} does not compile and names no error:"$'\n'"$(head -5 "$file.log")"; continue; }
  classes=
  for code in $codes; do
    c=${class_of[$code]:-}
    if [ -z "$c" ]; then
      bad "${file#"$scratch/"} gives $code, of no known class:"$'\n'"$(grep -m5 "$code" "$file.log")"
      continue
    fi
    case " $classes " in *" $c "*) ;; *) classes+=" $c" ;; esac
  done
  # A type not found must be one the file does not declare.
  while IFS= read -r missing; do
    grep -Eq "^ public (enum|class) @?$missing( |\$)" "$file" &&
      bad "${file#"$scratch/"} declares $missing, which the compiler does not find"
  done < <(sed -n "s/.*error CS0246: The type or namespace name \`\([A-Za-z0-9_]*\)' could not be found.*/\1/p" "$file.log")
  for c in $classes; do
    count[$c]=$((${count[$c]:-0} + 1))
    [ -n "${example[$c]:-}" ] || example[$c]=${file#"$scratch/"}
  done
done < <(find "$scratch" -name '*.failed' -print0)

echo "velmar on the corpus: $files files, $((files - failed)) compile alone, $failed do not:"
for c in import enclosing shadowed same_name same_member; do
  echo "  ${count[$c]:-0} $c: ${reason[$c]}${example[$c]:+ (e.g. ${example[$c]})}"
done
[ $fail -eq 0 ] && echo PASS
exit $fail
