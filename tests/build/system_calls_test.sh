#!/usr/bin/env bash
# Where the programs call the operating system: in platform/ alone.
# - schema/ and pipeline/ name no system header and call no system function,
#   so that they build unchanged for every system the layer serves.
# - A portable build (PROTOGEN_PORTABLE=ON) makes none of the calls that Linux
#   adds to POSIX: not in the programs' symbols (nm), not in the code the
#   compiler sees (the layer's sources preprocessed as the build compiles
#   them), and not in what a run does (strace). A normal Linux build makes them
#   all, so that the checks are seen to find them.
# Usage: system_calls_test.sh portable|linux <source folder> <build folder> <programs folder> <program>...
set -uo pipefail
mode=$1 source_dir=$2 build=$3 programs=$4
shift 4
names=("$@")
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# The sources of schema/ and pipeline/, comments and texts left out.
python3 - "$source_dir" <<'PY' || fail=1
import pathlib, re, sys
root = pathlib.Path(sys.argv[1])
# Headers of the systems, not of the C++ library: POSIX, Linux, BSD, Windows.
system_headers = re.compile(
    r"#\s*include\s*<(unistd\.h|fcntl\.h|sys/[^>]*|dirent\.h|poll\.h|signal\.h|csignal|errno\.h|"
    r"pthread\.h|dlfcn\.h|termios\.h|spawn\.h|limits\.h|pwd\.h|netdb\.h|linux/[^>]*|mach/[^>]*|"
    r"windows\.h|winbase\.h|winnt\.h|io\.h|direct\.h|process\.h|fileapi\.h|handleapi\.h|"
    r"processthreadsapi\.h|synchapi\.h|memoryapi\.h|consoleapi\.h|stdio\.h|cstdio)>")
# Calls of the C library that reach the system, and of Win32; `errno`, which
# only system calls set, too.
calls = [
    "open", "openat", "creat", "read", "pread", "readv", "write", "pwrite", "writev", "close", "stat",
    "lstat", "fstat", "fstatat", "access", "mkdir", "mkdirat", "rmdir", "opendir", "fdopendir", "readdir",
    "closedir", "dirfd", "unlink", "unlinkat", "rename", "renameat", "link", "linkat", "symlink",
    "readlink", "realpath", "chmod", "fchmod", "fcntl", "flock", "ioctl", "poll", "select", "mmap",
    "munmap", "mremap", "madvise", "getpid", "kill", "signal", "sigaction", "raise", "gethostname",
    "getprogname", "isatty", "dup", "dup2", "pipe", "fork", "exec", "system", "getenv", "fopen",
    "fread", "fwrite", "fputs", "puts", "printf", "fprintf", "fflush", "perror", "strerror",
    "CreateFileW", "CreateFileA", "ReadFile", "WriteFile", "CloseHandle", "GetStdHandle",
    "WriteConsoleW", "FindFirstFileExW", "MoveFileExW", "CreateDirectoryW", "VirtualAlloc",
]
call = re.compile(r"(?<![\w.>])(?:::|std::)?(" + "|".join(calls) + r")\s*\(")
names = re.compile(r"(?<![\w.>])(errno|program_invocation_short_name|STDOUT_FILENO|O_[A-Z]+|SIG[A-Z]+)\b")
text = re.compile(r'"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'')
failed = False
files = sorted(p for d in ("schema", "pipeline") for p in (root / d).iterdir() if p.suffix in (".cc", ".h"))
if not files:
    print("FAIL: no sources in", root)
    sys.exit(1)
for path in files:
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        where = f"{path.relative_to(root)}:{number}"
        if system_headers.search(line):
            print(f"FAIL: {where}: a system header: {line.strip()}")
            failed = True
            continue
        if line.lstrip().startswith("#"):
            continue
        code = text.sub('""', line.split("//", 1)[0])
        for found in (call.search(code), names.search(code)):
            if found:
                print(f"FAIL: {where}: a system call or name ({found.group(1)}): {line.strip()}")
                failed = True
print(f"{len(files)} sources of schema/ and pipeline/ read")
sys.exit(1 if failed else 0)
PY

command -v nm >/dev/null || { echo "SKIP: nm not installed (binutils)"; exit 77; }

# Present in the build (linux) or absent (portable).
expect() {  # expect <what> <where> <found: 0 or 1>
  if [ "$mode" = portable ] && [ "$3" = 1 ]; then bad "$1 in $2"; fi
  if [ "$mode" = linux ] && [ "$3" = 0 ]; then bad "no $1 in $2"; fi
}

for program in "${names[@]}"; do
  # Dynamic symbols, those the program takes from the C library; a variable
  # (program_invocation_short_name) is copied in, so is listed as defined.
  symbols=$(nm -D "$programs/$program") || { bad "nm failed on $program"; continue; }
  for symbol in mremap linkat program_invocation_short_name; do
    found=0
    grep -qw "$symbol" <<<"$symbols" && found=1
    expect "symbol $symbol" "$program" $found
  done
done

# The platform sources as the compiler sees them: conditional code decided,
# macros left as written (-fdirectives-only), only the sources' own lines.
compiler=$(python3 -c 'import json,shlex,sys; print(shlex.split(json.load(open(sys.argv[1]))[0]["command"])[0])' \
  "$build/compile_commands.json" 2>/dev/null)
if [ -n "$compiler" ] && "$compiler" --version 2>/dev/null | grep -q 'Free Software Foundation'; then
  for source in platform/common.cc platform/linux.cc platform/posix.cc platform/windows.cc; do
    command=$(python3 - "$build/compile_commands.json" "$source" <<'PY'
import json, shlex, sys
for entry in json.load(open(sys.argv[1])):
    if entry["file"].endswith(sys.argv[2]):
        words = shlex.split(entry["command"])
        out = []
        skip = False
        for w in words:
            if skip:
                skip = False
                continue
            if w == "-o":
                skip = True
                continue
            if w == "-c":
                continue
            out.append(w)
        print(shlex.join(out + ["-E", "-fdirectives-only"]))
        break
PY
)
    [ -n "$command" ] || { bad "no compile command for $source"; continue; }
    seen=$(cd "$build" && eval "$command" 2>/dev/null | awk -v src="$source" '
      /^# [0-9]+ "/ { own = index($3, src) > 0; next }
      own { print }') || { bad "preprocessing $source failed"; continue; }
    for word in mremap MREMAP_MAYMOVE MADV_HUGEPAGE O_TMPFILE AT_EMPTY_PATH program_invocation_short_name /proc/self/fd; do
      found=0
      grep -qF "$word" <<<"$(grep -v '^ *//' <<<"$seen")" && found=1
      # The Linux extras are linux.cc's alone.
      case "$source" in
        platform/linux.cc) ;;
        *) [ $found = 1 ] && bad "$word in $source"; continue ;;
      esac
      expect "$word" "$source as compiled" $found
    done
  done
else
  echo "note: the preprocessor check needs g++ (-fdirectives-only); skipped"
fi

# What a run does: a new file and a replaced one.
if command -v strace >/dev/null && strace -o /dev/null -e trace=none true 2>/dev/null; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/Protol" "$work/Protocal_java"
  printf 'syntax = "proto3";\nmessage A { int32 id = 1; }\n' >"$work/Protol/a.proto"
  printf 'syntax = "proto3";\nmessage B { int32 id = 1; }\n' >"$work/Protol/b.proto"
  echo old >"$work/Protocal_java/b.java"
  (cd "$work" && strace -f -o "$work/trace" -e trace=openat,open,linkat,mremap "$programs/tarnel" >/dev/null)
  found=0
  grep -q 'O_TMPFILE' "$work/trace" && found=1
  expect "an open with O_TMPFILE" "a run" $found
  found=0
  grep -q 'linkat(' "$work/trace" && found=1
  expect "a linkat" "a run" $found
  [ "$(cat "$work/Protocal_java/b.java")" != old ] || bad "b.java not replaced"
  [ -s "$work/Protocal_java/a.java" ] || bad "a.java not written"
  [ "$(ls -A "$work/Protocal_java" | wc -l)" = 2 ] || bad "more than the two files in the output folder"
else
  echo "note: strace not installed or cannot trace here; the run check is skipped"
fi
exit $fail
