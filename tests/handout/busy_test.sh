#!/usr/bin/env bash
# The Windows programs as we hand them out, on a Windows desktop that is
# busy: run under Wine (Debian's wine64, in the prefix that make_roots.sh
# made), which keeps Windows' share modes, with holder.exe (holder.c) holding
# an output open as an editor, a language server or a virus scanner does.
# For each program:
#   - a changed output held open with each share mode and let go after 1.5 s:
#     the run waits for it, says so on standard error, and passes, with the
#     new bytes;
#   - a changed output held with share none for the whole run: the run ends
#     within a minute, that schema alone fails with the in-use line, its old
#     bytes kept and no temporary file left, the other schemas written; on
#     standard error the wait for it named, its failure and the count;
#   - ten changed outputs held for the whole run: the run's waits share a few
#     seconds, so that it ends within 30 s, not after 5 s for each;
#   - an unchanged output held: for reading, the run passes and leaves it be;
#     with share none, let go after 1.5 s, the same; held for the whole run,
#     as UNCHANGED_HELD_WHOLE_RUN below expects;
#   - the device names aux, com1, con, nul, lpt1, prn as schema names beside
#     plain schemas: the run ends within a minute, the plain schemas written,
#     each device name written as a plain file or failing alone;
#   - a read-only output: changed, that schema fails as an open for writing
#     would, the file and its attribute kept; unchanged, left untouched;
#   - outputs whose paths pass 260 characters;
#   - the e2e suite's overlapping runs (8 started together, in a fresh folder
#     and over stale outputs: each exits 0 with no failure line).
# The outputs to change and the expected files are made by this build's own
# Linux programs, whose bytes the Windows ones give (wine_test.sh). Every run
# under test has a time limit, so that a hang fails a check, not the suite.
# Prints PASS or FAIL for each check, what went wrong under a failing one,
# and the counts; exits 1 when any check fails.
# Usage: busy_test.sh <Windows programs folder, with <program>.exe> <roots folder>
#          <holder.exe> <Linux programs folder> <e2e_test> <program:folder:.extension>...
# with the row of the table of languages of each program.
set -uo pipefail
programs=$1 roots=$2 holder=$3 linux=$4 e2e=$5
shift 5
rows=("$@")
names=("${rows[@]%%:*}")
here=$(cd "$(dirname "$0")" && pwd -P)
wine=/usr/lib/wine/wine64
prefix=$roots/wine
skip() { echo "SKIP: $*"; exit 77; }

# An unchanged output that another program holds with share none for the
# whole run cannot be read, so the run cannot tell that it needs no writing:
# it waits as for any output in use, then fails that schema alone with the
# in-use line, the file untouched (fails-alone). The other choice, the run
# passing with the output's save line (passes), is what this would say if the
# programs took an output they cannot read for one that is right.
UNCHANGED_HELD_WHOLE_RUN=fails-alone

# The most that one run may take: a minute, as a user would wait.
limit=60
# How long a holder keeps a file before it lets go, in milliseconds.
moment=1500

for p in "${names[@]}"; do
  [ -f "$programs/$p.exe" ] || { echo "FAIL: no program $programs/$p.exe"; exit 1; }
  [ -x "$linux/$p" ] || { echo "FAIL: no program $linux/$p"; exit 1; }
done
[ -f "$holder" ] || { echo "FAIL: no holder program $holder"; exit 1; }
[ -x "$wine" ] || skip "no $wine (apt-get install -y wine64)"
[ -f "$prefix/system.reg" ] || skip "no Wine prefix in $prefix (tests/handout/make_roots.sh $roots)"
[ "$(stat -c %u "$prefix")" = "$(id -u)" ] ||
  skip "the Wine prefix $prefix is another user's, and Wine runs only in its own user's"

export WINEPREFIX=$prefix WINEDEBUG=-all
umask 022
# One server for all the runs, kept 10 s after the last program ends: the
# holder and the programs must meet in one server for their share modes to
# meet. The first program also gets a prefix made by another Wine updated.
/usr/lib/wine/wineserver -p10 2>/dev/null || true  # fails when one runs already
"$wine" cmd.exe /c exit 0 >/dev/null 2>&1 || { echo "FAIL: Wine runs no cmd.exe in $prefix"; exit 1; }
echo "programs of $programs under $("$wine" --version)"

scratch=$(mktemp -d)
holder_pid= holders=()
cleanup() {
  [ -z "$holder_pid" ] || kill "$holder_pid" 2>/dev/null
  [ ${#holders[@]} = 0 ] || kill "${holders[@]}" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

source "$here/checks.sh"
inputs=()


# Schema <name>, its message with one field more when <edited> is 1.
schema() {
  printf 'syntax = "proto3";\npackage game;\nmessage M%s {\n  int32 id = 1;\n' "$1"
  [ "$2" = 0 ] || printf '  string name = 2;\n'
  printf '}\n'
}

# Runs program <p> under Wine in <dir>, within the limit: sets status (124:
# killed at the limit), took (seconds) and console (its standard output).
# A run that failed (status 1) without a byte on either stream never reached the
# program's main, which prints its banner first: Wine ended it as it now and
# then ends one of several programs starting together. That run is made
# again (three times in all), and said so.
run_wine() {
  local dir=$1 p=$2 start try
  console=$dir.console
  for try in 1 2 3; do
    start=$(date +%s%N)
    (cd "$dir" && exec timeout -k 5 "$limit" "$wine" "$programs/$p.exe" </dev/null >"$console" 2>"$dir.stderr")
    status=$?
    took=$((($(date +%s%N) - start) / 1000000000))
    if [ $status != 1 ] || [ -s "$console" ] || [ -s "$dir.stderr" ]; then break; fi
    echo "    note: Wine ended $p before it ran, status $status (try $try of 3)"
  done
}

# Starts holder.exe on <file> (a path in <dir>) with share <share>, for
# <how>: milliseconds, or "stdin" until its input, the fifo <log>.in, closes.
# Its output goes to <log>. Sets started_pid, and started_input: our end of
# the fifo.
start_holder() {
  local dir=$1 file=$2 share=$3 how=$4 log=$5
  rm -f "$log" "$log.in" && mkfifo "$log.in"
  (cd "$dir" && exec timeout -k 5 120 "$wine" "$holder" hold "$share" "$how" "$file" \
     <"$log.in" >"$log" 2>&1) &
  started_pid=$!
  exec {started_input}>"$log.in"
}

# Waits up to a minute for the holder <pid>, whose output is <log>, to hold
# its file. Returns 0 once it says so; 1 when it ended having said why, or is
# still silent after the minute; 2 when it ended without a word. holder.c
# says why whenever it fails, so an end without a word is Wine's own: with
# several programs starting together, Wine now and then ends one before its
# main runs.
await_holder() {
  local log=$1 pid=$2 i
  for i in $(seq 600); do
    grep -q '^holding' "$log" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q '^holding' "$log" 2>/dev/null && return 0
  if kill -0 "$pid" 2>/dev/null || [ -s "$log" ]; then return 1; fi
  return 2
}

# Runs holder.exe with <argument>... in the current folder, its output on
# ours, made again (three times in all) when it failed without a word, as
# await_holder tells Wine's end from the holder's.
holder_run() {
  local try got status
  for try in 1 2 3; do
    got=$("$wine" "$holder" "$@" 2>&1)
    status=$?
    [ $status = 1 ] && [ -z "$got" ] || break
  done
  [ -z "$got" ] || printf '%s\n' "$got"
  return $status
}

# Holds <file> as start_holder does and returns once the holder holds it,
# starting the holder again (three times in all) when Wine ended it without a
# word. Sets held_pid and held_input. Returns 1, the problem said, when it
# could not hold the file.
hold_file() {
  local dir=$1 file=$2 share=$3 how=$4 log=$5 try result
  for try in 1 2 3; do
    start_holder "$dir" "$file" "$share" "$how" "$log"
    held_pid=$started_pid held_input=$started_input
    await_holder "$log" "$held_pid"
    result=$?
    [ $result = 0 ] && return 0
    exec {held_input}>&-
    kill "$held_pid" 2>/dev/null
    wait "$held_pid" 2>/dev/null
    [ $result = 2 ] || break
    echo "    note: Wine ended the holder of $file before it ran (try $try of 3)"
  done
  problem "the holder could not hold $file: $(cat "$log" 2>/dev/null)"
  held_pid=
  return 1
}

# Starts the holder on <file> (a path in <dir>) with share <share>, for
# <how>: milliseconds, or "stdin" until release closes its input. Returns
# once it holds the file; 1 when it could not.
hold() {
  hold_file "$1" "$2" "$3" "$4" "$1.holder-out" || return 1
  holder_pid=$held_pid holder_input=$held_input
}
# Lets go of the held file (at once, or when the holder's time is up).
release() {
  exec {holder_input}>&-
  wait "$holder_pid" 2>/dev/null
  holder_pid=
}

# A folder of schemas a, b and c for program <p>, with the outputs of the
# schemas as they were, then the schemas edited but those named in <kept>:
# the outputs to replace. <dir>.expected: what a run writes there.
prepare() {
  local dir=$1 p=$2 kept=$3 s
  target "$p"
  mkdir -p "$dir/Protol"
  for s in a b c; do schema $s 0 >"$dir/Protol/$s.proto"; done
  (cd "$dir" && "$linux/$p" >/dev/null) || problem "the Linux $p failed on the old schemas"
  for s in a b c; do
    case " $kept " in *" $s "*) ;; *) schema $s 1 >"$dir/Protol/$s.proto" ;; esac
  done
  # Old enough that a file written now cannot share its time.
  touch -d @1000000000 "$dir/$out"/*
  cp -a "$dir" "$dir.expected"
  (cd "$dir.expected" && "$linux/$p" >/dev/null) || problem "the Linux $p failed on the new schemas"
}

# What the checks ask of a finished run. True when it ended within the limit.
expect_ended() {
  [ "$status" != 124 ] && [ "$status" != 137 ] || { problem "still running after $limit s: killed"; return 1; }
}
expect_status() {
  expect_ended || return
  [ "$status" = "$1" ] || problem "exit status $status, not $1"
}
expect_line() {  # a line of the console, as an extended regular expression
  grep -Eqx -- "$1" "$console" || problem "no line /$1/"
}
# Exactly <n> lines that tell of a failure.
expect_failures() {
  local n
  n=$(grep -Ec '失败|Error|error' "$console")
  [ "$n" = "$1" ] || problem "$n failure lines, not $1"
}
expect_saved() {  # the save line of each output named
  local name
  for name in "$@"; do expect_line "配置文件已生成 \./$out/$name"; done
}
expect_bytes() {  # output <name> in <dir> holds the bytes of <from>
  cmp -s "$1/$out/$2" "$3" || problem "$2 does not hold the bytes of $3"
}
expect_untouched() {  # output <name> in <dir> as prepare left it: old bytes, old time
  expect_bytes "$1" "$2" "$1.expected/$out/$2"
  [ "$(stat -c %Y "$1/$out/$2")" = 1000000000 ] || problem "$2 was written: its time is $(stat -c %y "$1/$out/$2")"
}
# Each of the lines given, as extended regular expressions, on the standard
# error of the run in <dir>, in that order.
expect_stderr() {
  local dir=$1 line at=0 found
  shift
  for line in "$@"; do
    found=$(grep -Enx -- "$line" "$dir.stderr" | head -1 | cut -d: -f1)
    if [ -z "$found" ]; then
      problem "no line /$line/ on standard error:"$'\n'"$(cat "$dir.stderr")"
    elif [ "$found" -le "$at" ]; then
      problem "the line /$line/ on standard error comes too early"
    else
      at=$found
    fi
  done
}
expect_no_temporary() {
  local left
  left=$(cd "$1/$out" && ls -A | grep -E '^\..*\.tmp$' | tr '\n' ' ')
  [ -z "$left" ] || problem "temporary files left: $left"
}
expect_attribute() {  # <dir> <name> readonly|writable, as the holder reads it
  local got
  got=$(cd "$1/$out" && holder_run attributes "$2" | tr -d '\r')
  [ "$got" = "$3" ] || problem "$2 is $got, not $3"
}
# The run wrote what the Linux program writes.
expect_written() {  # <dir> <name>...
  local dir=$1 name
  shift
  for name in "$@"; do expect_bytes "$dir" "$name" "$dir.expected/$out/$name"; done
}

n=0
for p in "${names[@]}"; do
  target "$p"
  b=b$ext in_use="失败 配置文件\./$out/b$ext err=(rename|open) \./$out/b$ext: In use by another program "

  # A changed output, held for a moment with each share mode.
  for share in none read read-write read-write-delete; do
    dir=$scratch/$((n += 1))
    prepare "$dir" "$p" ""
    if hold "$dir" "$out/$b" "$share" "$moment"; then
      run_wine "$dir" "$p"
      release
      expect_status 0
      expect_failures 0
      expect_saved "a$ext" "$b" "c$ext"
      expect_written "$dir" "a$ext" "$b" "c$ext"
      expect_no_temporary "$dir"
      expect_stderr "$dir" "$out/$b: note: another program holds the file open: waiting for it to let go"
    fi
    verdict "$p: a changed output held with share $share, let go after $moment ms: waited for, named while it is, written"
  done

  # A changed output held with share none for the whole run.
  dir=$scratch/$((n += 1))
  prepare "$dir" "$p" ""
  old=$dir.old-b
  cp "$dir/$out/$b" "$old"
  if hold "$dir" "$out/$b" none stdin; then
    run_wine "$dir" "$p"
    release
    expect_status 1
    expect_line "$in_use"
    expect_failures 1
    expect_saved "a$ext" "c$ext"
    expect_written "$dir" "a$ext" "c$ext"
    expect_bytes "$dir" "$b" "$old"
    expect_no_temporary "$dir"
    expect_stderr "$dir" "$out/$b: note: another program holds the file open: waiting for it to let go" \
      "$out/$b: error: (rename|open) failed: In use by another program \(the output of Protol/b\.proto\)" \
      "$p: 1 of 3 schemas failed"
  fi
  verdict "$p: a changed output held with share none for the whole run: that schema alone fails, in use, named on standard error, old bytes kept (${took:-?} s)"

  # Ten changed outputs held with share none for the whole run, as an editor
  # that keeps each file open does: the run's waits share a few seconds.
  dir=$scratch/$((n += 1))
  held=(h0 h1 h2 h3 h4 h5 h6 h7 h8 h9)
  mkdir -p "$dir/Protol"
  for s in "${held[@]}" free; do schema "$s" 0 >"$dir/Protol/$s.proto"; done
  (cd "$dir" && "$linux/$p" >/dev/null) || problem "the Linux $p failed on the old schemas"
  for s in "${held[@]}" free; do schema "$s" 1 >"$dir/Protol/$s.proto"; done
  # Started together, so that their start-ups overlap; one that Wine ended
  # before it ran is started again on its own.
  holders=()
  for s in "${held[@]}"; do
    start_holder "$dir" "$out/$s$ext" none stdin "$dir.$s-out"
    holders+=("$started_pid")
    inputs+=("$started_input")
  done
  for i in "${!held[@]}"; do
    s=${held[$i]}
    await_holder "$dir.$s-out" "${holders[$i]}"
    case $? in
      0) ;;
      2) echo "    note: Wine ended the holder of $s$ext before it ran"
         input=${inputs[$i]} && exec {input}>&-
         if hold_file "$dir" "$out/$s$ext" none stdin "$dir.$s-out"; then
           holders[$i]=$held_pid inputs[$i]=$held_input
         fi ;;
      *) problem "the holder could not hold $s$ext: $(cat "$dir.$s-out")" ;;
    esac
  done
  run_wine "$dir" "$p"
  for input in "${inputs[@]}"; do exec {input}>&-; done
  inputs=()
  wait "${holders[@]}" 2>/dev/null
  holders=()
  expect_status 1
  [ "$took" -le 30 ] || problem "the run took $took s"
  expect_failures ${#held[@]}
  expect_saved "free$ext"
  for s in "${held[@]}"; do
    grep -Eq "^$out/$s\\$ext: error: (rename|open) failed: In use by another program" "$dir.stderr" ||
      problem "no error line for $s$ext on standard error"
  done
  grep -qx "$p: ${#held[@]} of $((${#held[@]} + 1)) schemas failed" "$dir.stderr" || problem "no count line"
  grep -q ': note: another program holds the file open' "$dir.stderr" || problem "no wait named"
  expect_no_temporary "$dir"
  [ ${#problems[@]} = 0 ] || sed -n "1,30s/^/    stderr | /p" "$dir.stderr"
  verdict "$p: ten changed outputs held for the whole run: each fails alone, the run ends in ${took:-?} s"

  # An unchanged output held for reading for the whole run: read, left be.
  dir=$scratch/$((n += 1))
  prepare "$dir" "$p" "b"
  if hold "$dir" "$out/$b" read stdin; then
    run_wine "$dir" "$p"
    release
    expect_status 0
    expect_failures 0
    expect_saved "a$ext" "$b" "c$ext"
    expect_written "$dir" "a$ext" "c$ext"
    expect_untouched "$dir" "$b"
  fi
  verdict "$p: an unchanged output held with share read for the whole run: left untouched"

  # An unchanged output held with share none for a moment: waited for, left be.
  dir=$scratch/$((n += 1))
  prepare "$dir" "$p" "b"
  if hold "$dir" "$out/$b" none "$moment"; then
    run_wine "$dir" "$p"
    release
    expect_status 0
    expect_failures 0
    expect_saved "a$ext" "$b" "c$ext"
    expect_written "$dir" "a$ext" "c$ext"
    expect_untouched "$dir" "$b"
    expect_no_temporary "$dir"
  fi
  verdict "$p: an unchanged output held with share none, let go after $moment ms: waited for, left untouched"

  # The same held for the whole run: see UNCHANGED_HELD_WHOLE_RUN.
  dir=$scratch/$((n += 1))
  prepare "$dir" "$p" "b"
  if hold "$dir" "$out/$b" none stdin; then
    run_wine "$dir" "$p"
    release
    if [ "$UNCHANGED_HELD_WHOLE_RUN" = passes ]; then
      expect_status 0
      expect_failures 0
      expect_saved "a$ext" "$b" "c$ext"
    else
      expect_status 1
      expect_line "$in_use"
      expect_failures 1
      expect_saved "a$ext" "c$ext"
    fi
    expect_written "$dir" "a$ext" "c$ext"
    expect_untouched "$dir" "$b"
    expect_no_temporary "$dir"
  fi
  verdict "$p: an unchanged output held with share none for the whole run: $UNCHANGED_HELD_WHOLE_RUN, left untouched"

  # A read-only output, changed: refused as an open for writing would be.
  dir=$scratch/$((n += 1))
  prepare "$dir" "$p" ""
  cp "$dir/$out/$b" "$dir.old-b"
  (cd "$dir/$out" && holder_run readonly "$b") || problem "the holder could not make $b read-only"
  touch -d @1000000000 "$dir/$out/$b"
  run_wine "$dir" "$p"
  expect_status 1
  expect_line "失败 配置文件\./$out/$b err=open \./$out/$b: Permission denied "
  expect_failures 1
  expect_saved "a$ext" "c$ext"
  expect_written "$dir" "a$ext" "c$ext"
  expect_bytes "$dir" "$b" "$dir.old-b"
  expect_attribute "$dir" "$b" readonly
  expect_no_temporary "$dir"
  verdict "$p: a read-only output with a changed schema: refused, old bytes and the attribute kept"

  # A read-only output, unchanged: left untouched.
  dir=$scratch/$((n += 1))
  prepare "$dir" "$p" "b"
  (cd "$dir/$out" && holder_run readonly "$b") || problem "the holder could not make $b read-only"
  touch -d @1000000000 "$dir/$out/$b"
  run_wine "$dir" "$p"
  expect_status 0
  expect_failures 0
  expect_saved "a$ext" "$b" "c$ext"
  expect_written "$dir" "a$ext" "c$ext"
  expect_untouched "$dir" "$b"
  expect_attribute "$dir" "$b" readonly
  verdict "$p: a read-only output with an unchanged schema: left untouched"

  # Device names as schema names, before and after plain ones in the listing.
  dir=$scratch/$((n += 1))
  devices=(aux com1 con lpt1 nul prn)
  mkdir -p "$dir/Protol" "$dir.expected/Protol"
  for s in a "${devices[@]}" zz; do schema "$s" 0 >"$dir/Protol/$s.proto"; done
  cp "$dir/Protol"/* "$dir.expected/Protol/"
  (cd "$dir.expected" && "$linux/$p" >/dev/null) || problem "the Linux $p failed on the schemas"
  run_wine "$dir" "$p"
  ended=0
  expect_ended && ended=1
  expect_saved "a$ext" "zz$ext"
  expect_written "$dir" "a$ext" "zz$ext"
  refused=0
  for s in "${devices[@]}"; do
    if [ -e "$dir/$out/$s$ext" ] || grep -Fqx "配置文件已生成 ./$out/$s$ext" "$console"; then
      expect_saved "$s$ext"
      [ -f "$dir/$out/$s$ext" ] || problem "$s$ext is not a plain file"
      expect_written "$dir" "$s$ext"
    else
      refused=$((refused + 1))
    fi
  done
  # Each one not written fails alone: a failure line of its own, and the
  # run's status says so.
  expect_failures "$refused"
  how="killed after $limit s"
  if [ $ended = 1 ]; then
    expect_status $((refused > 0 ? 1 : 0))
    how="ended in $took s, $refused of them failed alone"
  fi
  verdict "$p: the schemas ${devices[*]} beside plain ones: $how"

  # Paths past 260 characters: schemas named with 60 characters in a working
  # folder of 200. (A working folder that itself passes 260 is none that a
  # Windows program can start in: Wine starts it in C:\windows then.)
  dir=$scratch/$((n += 1))/
  dir+=$(printf "%0$((198 - ${#dir}))d" 0)
  long=$(printf '%056d' 0)
  mkdir -p "$dir/Protol" "$dir.expected/Protol"
  for s in "a$long" "b$long"; do schema "$s" 0 >"$dir/Protol/$s.proto"; done
  cp "$dir/Protol"/* "$dir.expected/Protol/"
  (cd "$dir.expected" && "$linux/$p" >/dev/null) || problem "the Linux $p failed on the schemas"
  windows_path="Z:$dir/$out/a$long$ext"
  [ ${#windows_path} -gt 260 ] || problem "the path $windows_path is only ${#windows_path} characters"
  run_wine "$dir" "$p"
  expect_status 0
  expect_failures 0
  expect_saved "a$long$ext" "b$long$ext"
  expect_written "$dir" "a$long$ext" "b$long$ext"
  verdict "$p: outputs whose paths have ${#windows_path} characters, in a working folder of $((${#dir} + 2))"

  # Overlapping runs, by the e2e suite's test (its console is the run's here).
  console=$scratch/overlap-$p.txt
  rm -f "$scratch/wine-retries"
  PROTOGEN_PROGRAMS=$programs PROTOGEN_RUNNER="timeout -k 5 $limit $here/in_wine.sh" PROTOGEN_OVERLAP_ROUNDS=1 \
    PROTOGEN_WINE_RETRIES=$scratch/wine-retries \
    "$e2e" --gtest_brief=1 --gtest_filter="Programs/Overlap.*/$p" >"$console" 2>&1 ||
    problem "8 runs started together failed (the lines below)"
  [ ! -s "$scratch/wine-retries" ] ||
    echo "    note: Wine ended $(wc -l <"$scratch/wine-retries") of the runs before they ran; in_wine.sh made each again"
  grep -q '^\[  PASSED  \] 1 test' "$console" || problem "the overlap test did not pass"
  [ ${#problems[@]} -gt 0 ] || : >"$console"
  verdict "$p: 8 runs started together, in a fresh folder and over stale outputs: each right"
done

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
