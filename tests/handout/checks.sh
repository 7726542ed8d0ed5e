# The checks of a handout test script, sourced by it: problem() notes what
# went wrong in the check under way, verdict() ends the check with PASS, or
# FAIL with its problems and, when the script has set `console` to a file,
# that run's console; `passed` and `failed` count them. target() finds a
# program's row in `rows` (program:folder:extension, of the table of
# languages).
passed=0 failed=0 problems=() console=
problem() { problems+=("$*"); }
# Ends a check: PASS, or FAIL with its problems and the console of its run.
verdict() {
  if [ ${#problems[@]} -eq 0 ]; then
    echo "PASS: $1"
    passed=$((passed + 1))
  else
    echo "FAIL: $1"
    printf '    %s\n' "${problems[@]}"
    [ -z "$console" ] || [ ! -s "$console" ] || sed -n "1,60s/^/    | /p" "$console"
    failed=$((failed + 1))
  fi
  problems=() console=
}

# Program <p>'s output folder and extension, from its row: out, ext.
target() {
  local row
  for row in "${rows[@]}"; do
    [ "${row%%:*}" = "$1" ] || continue
    IFS=: read -r _ out ext <<<"$row"
    return
  done
  echo "FAIL: no row of the table of languages for $1"
  exit 1
}
