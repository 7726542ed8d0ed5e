#!/usr/bin/env python3
"""Lays out the schemas and runs the rows of bench/peers.sh's tables on them,
writing their figures as CSV as each row ends. bench/peers.sh calls this; see
its usage for the whole run.

  measure.py --corpus-dir DIR --dir RUN_DIR --csv OUT.csv --table TABLE...
             [--list LIST] [--sample N] [--only TOOL...] [--runs N]
             [--warmups N] [--time-limit S] [--memory-limit MB] [--path PATH]
             [--corpus TEXT]

RUN_DIR is laid out from DIR by `bench/make_workload.py peers`: the schemas
of LIST (paths below DIR), or every schema below DIR, and the files of the
rows' own lists in tree/ too.

A table is tab-separated with a header line: tool, needs (the programs the
command runs, looked up on PATH), compared_with (the tool of the same table
whose time the row's is divided by), makes, command and, optionally, files: a
list of the schemas the row runs on instead (paths below DIR, one a line; the
list's own path relative to the table's folder). Lines that start with "#"
and empty lines are left out. In a command, PATH/NAME is replaced by where
NAME is found on PATH, and FILES by the row's schemas as paths below tree/
(their import paths), each an argument of its own, so that no list is too
long for one argument.

Each command runs in RUN_DIR through /bin/sh under GNU time (/usr/bin/time,
which tells its peak memory), in a session of its own, with standard input
and output from and to /dev/null and standard error to RUN_DIR/logs/. Before
each run, out/ and our programs' output folders are removed, and out/ is made
again with the folders the command writes into: the value of each --..._out=
option that lies below out/, and the folder of any other path below out/ (or
../out/, from tree/). A run is stopped when it takes longer than the time
limit or when its processes (the command's and all their descendants) hold
more memory than the memory limit together; the row is then reported as not
finished, with where it stood, and not run again. A run that exits with a
status other than 0 fails its row, with the line of its error output that
says what went wrong; the next row runs all the same.

The CSV has the columns of the figures in bench/peers/, then one more: the
median wall time and the median processor time (user and system) of the
timed runs, the peak memory as GNU time tells it (the largest resident set of
any one of the run's processes, in MB of 10^6 bytes), the median over that of
the row it is compared with, and peak_of_sum_mb, the most the row's processes
held at once, summed over them, in samples every 20 ms. It is written again
each time a row ends, as a whole (never half-written), and so is the .txt of
the same name beside it, which says when, on what machine, on which schemas,
with which tools and with what settings it was measured. A run interrupted
(SIGINT, SIGTERM) stops the command's processes, keeps the rows that ended and
exits with status 130.
"""
import argparse
import csv
import datetime
import io
import json
import os
import platform
import re
import select
import shlex
import shutil
import signal
import statistics
import subprocess
import sys
import time

COLUMNS = ["tool", "version", "makes", "files_in", "median_s", "cpu_s", "peak_mb", "compared_with", "times_ours",
           "finished", "note", "peak_of_sum_mb"]
TABLE_COLUMNS = ["tool", "needs", "compared_with", "makes", "command"]
LIST_COLUMN = "files"
# Our programs' output folders, removed before every run with out/.
OUTPUTS = ["out", "Protocal_java", "Protocal_go", "Protocal"]
SAMPLE_S = 0.02
HERE = os.path.dirname(os.path.abspath(__file__))


def read_tables(paths, only):
    rows = []
    for path in paths:
        with open(path, newline="") as f:
            lines = [line for line in f.read().split("\n") if line.strip() and not line.startswith("#")]
        header = lines[0].split("\t")
        if header not in (TABLE_COLUMNS, TABLE_COLUMNS + [LIST_COLUMN]):
            sys.exit("%s: the header must be %s, and %s if the rows name lists"
                     % (path, "\\t".join(TABLE_COLUMNS), LIST_COLUMN))
        for number, line in enumerate(lines[1:], 2):
            cells = line.split("\t")
            if len(cells) != len(header):
                sys.exit("%s: row %d has %d cells, not %d" % (path, number, len(cells), len(header)))
            row = dict(zip(header, cells))
            row[LIST_COLUMN] = os.path.join(os.path.dirname(os.path.abspath(path)), row[LIST_COLUMN]) \
                if row.get(LIST_COLUMN) else ""
            if not only or row["tool"] in only:
                rows.append(row)
    missing = set(only) - {row["tool"] for row in rows}
    if missing:
        sys.exit("no row named %s" % ", ".join(sorted(missing)))
    return rows


def memory_of(pid):
    """The memory of PID's descendants now, in KiB: what they hold together,
    and the peak resident set (VmHWM) of the biggest of them so far."""
    total = biggest = 0
    todo = children(pid)
    while todo:
        p = todo.pop()
        try:
            with open("/proc/%d/status" % p) as f:
                status = dict(line.split(":", 1) for line in f if ":" in line)
            total += int(status.get("VmRSS", "0 kB").split()[0])
            biggest = max(biggest, int(status.get("VmHWM", "0 kB").split()[0]))
            for task in os.listdir("/proc/%d/task" % p):
                with open("/proc/%d/task/%s/children" % (p, task)) as f:
                    todo += [int(child) for child in f.read().split()]
        except (OSError, ValueError):
            pass  # the process ended meanwhile
    return total, biggest


def children(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return [int(child) for child in f.read().split()]
    except OSError:
        return []


def files_below(paths):
    return sum(len(names) for p in paths for _, _, names in os.walk(p))


def fresh_outputs(run_dir, args):
    """Removes every output, then makes out/ and the folders ARGS write into."""
    for name in OUTPUTS:
        shutil.rmtree(os.path.join(run_dir, name), ignore_errors=True)
    os.mkdir(os.path.join(run_dir, "out"))
    for arg in args:
        option, _, value = arg.partition("=")
        if not (option.startswith("--") and option.endswith("_out")):
            value = os.path.dirname(arg)
        # A command run in tree/ names out/ as ../out/.
        value = re.sub(r"^(\.\./)+", "", value)
        if value == "out" or value.startswith("out/"):
            os.makedirs(os.path.join(run_dir, value), exist_ok=True)


def megabytes(kb):
    """KiB, as the kernel counts, in MB of 10^6 bytes."""
    return kb * 1024 / 1e6


def size_text(kb):
    mb = megabytes(kb)
    return "%.1f GB" % (mb / 1000) if mb >= 1000 else "%d MB" % round(mb)


# Lines of error output that say nothing of what went wrong: node's trailer,
# the source line and caret it shows, its heap's last collections, stack
# frames, the fields of a printed error object, lone brackets, the shell's
# word for the signal that ended a command (the note names the signal).
NOISE = re.compile(r"^(Node\.js v\d|node:internal/|<--- |\[\d+:0x[0-9a-f]+\]|at |\d+: 0x|throw |\^+$|"
                   r"[\[\]{}(),;]+$|(errno|code|syscall|path|dest): |"
                   r"(Killed|Terminated|Aborted|Segmentation fault|Bus error|Illegal instruction)"
                   r"( \(core dumped\))?$)")
# Lines that say what went wrong: a compiler's FILE:LINE: message or one
# that starts as an error does, else one with a word of failure.
STATED = re.compile(r"^(\S+:\d+(:\d+)?: |(FATAL |fatal )?(ERROR|Error|error)\b|\w+Error: |(Failure|fatal|panic): )")
TELLING = re.compile(r"\b(error|fail(s|ed|ure)?|fatal|cannot|can't|unable|not found|no such|denied|invalid|"
                     r"unknown|missing|refused|abort(ed)?|killed|out of memory|exception|panic|too long)\b", re.I)
# Of a longer error output, its start and its end are read.
READ_BYTES = 1 << 20


def error_line(path):
    """The line of an error output that says what went wrong: the first that
    starts as an error, else the first with a word of failure, else the last
    that is not noise."""
    with open(path, "rb") as f:
        head = f.read(READ_BYTES)
        f.seek(max(f.tell(), os.fstat(f.fileno()).st_size - READ_BYTES))
        text = (head + b"\n" + f.read()).decode(errors="replace")
    lines = [line.strip() for line in text.splitlines() if line.strip()]
    said = [line for line in lines if not NOISE.match(line)]
    line = next((line for line in said if STATED.match(line)), None) or \
        next((line for line in said if TELLING.search(line)), None) or \
        (said[-1] if said else lines[-1] if lines else "")
    return line[:200]


class Interrupted(Exception):
    pass


def interrupt(number, _frame):
    raise Interrupted(signal.Signals(number).name)


def kill_group(pgid):
    try:
        os.killpg(pgid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass


def run_once(command, files, run_dir, env, limits, log):
    """One run of COMMAND, FILES its positional arguments. A dict of: wall
    and cpu (s) when it exits 0; peak (KiB, GNU time's) and summed (KiB, the
    most its processes held together); stopped (where it stood, when stopped
    at a limit) or failed (how it ended, when it did not exit 0)."""
    time_limit, memory_kb = limits
    fresh_outputs(run_dir, shlex.split(command))
    peak_file = log + ".peak"
    if os.path.exists(peak_file):
        os.remove(peak_file)
    got = {"peak": None, "summed": None, "biggest": 0}
    with open(log, "wb") as err:
        start = time.perf_counter()
        # GNU time tells the peak of the command's processes alone (a process
        # forked from this one starts with this one's memory, and would count
        # it). The command runs in a session of its own below it, so that it
        # can be stopped and GNU time still tell its peak.
        try:
            proc = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", peak_file, "/usr/bin/setsid",
                                     "/bin/sh", "-c", command, "sh"] + files,
                                    cwd=run_dir, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=err, start_new_session=True)
        except OSError as e:
            size = sum(len(a) + 1 for a in files + [command])
            got["failed"] = "could not start: %s (%d arguments, %d bytes)" % (e.strerror, len(files) + 1, size)
            return got
        pidfd = os.pidfd_open(proc.pid)
        try:
            ended = select.poll()
            ended.register(pidfd, select.POLLIN)
            while not ended.poll(SAMPLE_S * 1000):
                elapsed = time.perf_counter() - start
                in_use, biggest = memory_of(proc.pid)
                if in_use:  # the command's processes had started
                    got["summed"] = max(got["summed"] or 0, in_use)
                got["biggest"] = max(got["biggest"], biggest)
                if elapsed > time_limit:
                    got["stopped"] = "stopped at %.0f s by the time limit (%g s) with %s in use" % (
                        elapsed, time_limit, size_text(in_use))
                elif in_use > memory_kb:
                    got["stopped"] = "stopped at %.1f s by the memory limit (%s) with %s in use" % (
                        elapsed, size_text(memory_kb), size_text(in_use))
                if "stopped" in got:
                    for child in children(proc.pid):
                        kill_group(child)  # the command's session; GNU time then tells its peak
                    break
            if "stopped" in got and ended.poll(2000) == []:
                kill_group(proc.pid)  # GNU time itself, had the command not ended
            wall = time.perf_counter() - start
            _, status, usage = os.wait4(proc.pid, 0)
        finally:
            # What the command left behind, or all of it when this run is
            # interrupted.
            for child in children(proc.pid):
                kill_group(child)
            kill_group(proc.pid)
            os.close(pidfd)
    if proc.returncode is None:
        proc.returncode = os.waitstatus_to_exitcode(status)
    said = []
    if os.path.exists(peak_file):
        with open(peak_file) as f:
            said = f.read().split()
    # time writes "Command exited with non-zero status N" before the figure.
    if said and said[-1].isdigit():
        got["peak"] = int(said[-1])
    if "stopped" in got:
        # The command's processes were killed together, so the ones not yet
        # waited for are missing from GNU time's figure: the samples tell
        # their peak.
        got["peak"] = max(got["peak"] or 0, got["biggest"])
    written = "%d files written" % files_below(os.path.join(run_dir, o) for o in OUTPUTS)
    if "stopped" in got:
        got["stopped"] += "; " + written
    elif proc.returncode != 0:
        # GNU time ends with the status of the command, and 128 + N when a
        # signal N ended it; so does sh of a command a signal ended.
        how = "exited with status %d" % proc.returncode
        if proc.returncode > 128 and proc.returncode - 128 in signal.valid_signals():
            how = "killed by signal %d (%s)" % (proc.returncode - 128, signal.Signals(proc.returncode - 128).name)
        line = error_line(log)
        got["failed"] = "%s after %.1f s; %s%s" % (how, wall, written, ": " + line if line else "")
    else:
        got.update(wall=wall, cpu=usage.ru_utime + usage.ru_stime)
    return got


def shadowed(name, where, path):
    """The other programs NAME on PATH, which the one found comes before."""
    others = []
    for folder in path.split(os.pathsep):
        other = os.path.join(folder or ".", name)
        if os.path.isfile(other) and os.access(other, os.X_OK) and os.path.realpath(other) != \
                os.path.realpath(where) and other not in others:
            others.append(other)
    return others


def version_of(program, project_bin, project_version):
    """What a program on PATH is: this project's, an npm package's or a
    Debian package's version, else the first line it prints for --version."""
    real = os.path.realpath(program)
    if project_bin and os.path.dirname(real) == os.path.realpath(project_bin):
        return project_version
    folder = os.path.dirname(real)
    while "node_modules" in folder.split(os.sep):
        manifest = os.path.join(folder, "package.json")
        if os.path.isfile(manifest):
            with open(manifest) as f:
                package = json.load(f)
            return "%s %s" % (package.get("name", os.path.basename(folder)), package.get("version", "?"))
        folder = os.path.dirname(folder)
    # Debian lists the programs of /usr/bin under /bin too (merged /usr).
    for path in (real, re.sub(r"^/usr/(s?bin)/", r"/\1/", real)):
        try:
            owner = subprocess.run(["dpkg-query", "-S", path], capture_output=True, text=True)
        except OSError:
            break  # no dpkg here
        if owner.returncode == 0:
            package = owner.stdout.split(":")[0]
            got = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True, text=True)
            return "%s %s" % (package, got.stdout.strip())
    try:
        said = subprocess.run([program, "--version"], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=10)
        lines = [line.strip() for line in (said.stdout + said.stderr).splitlines() if line.strip()]
        if said.returncode == 0 and lines:
            return lines[0]
    except (OSError, subprocess.TimeoutExpired):
        pass
    return "unknown"


def number(x):
    """Three significant figures, whole numbers from 100 on."""
    return "%d" % round(x) if x >= 100 else "%.3g" % x


def machine():
    cpu = ""
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        mem_kb = int(f.readline().split()[1])
    system = platform.system()
    if os.path.exists("/etc/os-release"):
        with open("/etc/os-release") as f:
            names = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        system = names.get("PRETTY_NAME", system).strip('"')
    return "%s, %s %s, %s, %d cores, %s of memory" % (system, platform.system(), platform.release(), cpu,
                                                      os.cpu_count(), size_text(mem_kb))


def say(text):
    """Progress on the console; a console gone (a closed pipe, a lost
    terminal) does not end the run, whose figures go to files."""
    try:
        print(text, flush=True)
    except OSError:
        pass


def write_whole(path, text):
    """Replaces PATH by TEXT at once: a reader, or a run killed meanwhile,
    sees the old file or the new one, never half of one."""
    part = path + ".part"
    with open(part, "w", newline="") as f:
        f.write(text)
    os.replace(part, path)


def csv_text(results):
    for result in results:
        result["times_ours"] = ""
    for result in results:
        base = next((r for r in results if r["tool"] == result["compared_with"]), None)
        if base and isinstance(base["median_s"], float) and isinstance(result["median_s"], float):
            ratio = result["median_s"] / base["median_s"]
            result["times_ours"] = "%d" % round(ratio) if ratio >= 10 else "%.2g" % ratio
            base["times_ours"] = "1"
    text = io.StringIO()
    out = csv.DictWriter(text, COLUMNS, extrasaction="ignore", lineterminator="\n")
    out.writeheader()
    for result in results:
        out.writerow({k: number(v) if isinstance(v, float) else v for k, v in result.items()})
    return text.getvalue()


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--corpus-dir", required=True)
    p.add_argument("--dir", required=True)
    p.add_argument("--csv", required=True)
    p.add_argument("--table", action="append", required=True)
    p.add_argument("--list", help="the schemas to lay out, as paths below the corpus folder")
    p.add_argument("--sample", type=int)
    p.add_argument("--only", action="append", default=[])
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("--warmups", type=int, default=1)
    p.add_argument("--time-limit", type=float, default=1200)
    p.add_argument("--memory-limit", type=float, help="MB; default three quarters of the machine's memory")
    p.add_argument("--path", default=os.environ.get("PATH", ""), help="where the rows' programs are looked up")
    p.add_argument("--project-bin", help="the folder of our programs")
    p.add_argument("--project-version", default="this project")
    p.add_argument("--corpus", default="", help="where the schemas came from, for the .txt")
    args = p.parse_args()
    if args.runs < 1:
        sys.exit("--runs must be 1 or more")

    if not os.path.exists("/proc/self/task/%d/children" % os.getpid()):
        sys.exit("measure.py follows a run's processes through /proc/PID/task/TID/children, which this "
                 "system lacks (Linux's CONFIG_PROC_CHILDREN)")
    if args.memory_limit is None:
        with open("/proc/meminfo") as f:
            args.memory_limit = megabytes(int(f.readline().split()[1])) * 3 / 4
    limits = (args.time_limit, args.memory_limit * 1e6 / 1024)
    rows = read_tables(args.table, args.only)
    # No figures of an earlier run stay where this run's go.
    write_whole(args.csv, csv_text([]))
    txt_path = os.path.splitext(args.csv)[0] + ".txt"
    if os.path.exists(txt_path):
        os.remove(txt_path)

    run_dir = os.path.abspath(args.dir)
    shutil.rmtree(run_dir, ignore_errors=True)
    lay_out = [sys.executable, os.path.join(os.path.dirname(HERE), "make_workload.py"), "peers", args.corpus_dir,
               run_dir]
    lay_out += ["--list", args.list] if args.list else []
    lay_out += ["--sample", str(args.sample)] if args.sample else []
    for lst in dict.fromkeys(row[LIST_COLUMN] for row in rows if row[LIST_COLUMN]):
        lay_out += ["--also", lst]
    laid = subprocess.run(lay_out, stdout=subprocess.PIPE, text=True)
    if laid.returncode != 0:
        sys.exit("the schemas could not be laid out (%s exited with status %d)"
                 % (" ".join(map(shlex.quote, lay_out)), laid.returncode))
    say(laid.stdout.strip())
    shutil.copy(os.path.join(HERE, "es_directory.yaml"), run_dir)
    with open(os.path.join(run_dir, "files.txt")) as f:
        schemas = [line.rstrip("\n")[len("tree/"):] for line in f if line.strip()]
    with open(os.path.join(run_dir, "layout.tsv")) as f:
        tree_path = dict(line.rstrip("\n").split("\t") for line in f if line.strip())
    os.makedirs(os.path.join(run_dir, "logs"), exist_ok=True)
    env = dict(os.environ, PATH=args.path)

    started = datetime.date.today().isoformat()
    size = sum(os.path.getsize(os.path.join(run_dir, "tree", s)) for s in schemas)
    flat = sum(e.stat().st_size for e in os.scandir(os.path.join(run_dir, "Protol")))
    # du -sb counts the folder's own size too, 0.9 MB for 7,418 names on ext4.
    flat_du = flat + os.stat(os.path.join(run_dir, "Protol")).st_size
    cores = len(os.sched_getaffinity(0))
    tools = {}  # program -> (its version, where it was found and what it is)
    results = []
    stood = {"interrupted": None}

    def write():
        write_whole(args.csv, csv_text(results))
        absent = ["%s (%s)" % (r["tool"], r["note"]) for r in results if r["finished"] == "not installed"]
        txt = ["date: %s" % started,
               "machine: %s" % machine(),
               "cores: %d that the run could use (its affinity), of the machine's %d" % (cores, os.cpu_count()),
               "schemas: %d files, %.1f MB (%d bytes) as they are, in tree/ for the peers; %.1f MB flat in "
               "Protol/ for ours, imports renamed (%.1f MB by du -sb, the folder's own size in); %s%s" % (
                   len(schemas), size / 1e6, size, flat / 1e6, flat_du / 1e6, args.corpus or args.corpus_dir,
                   ", the files of %s" % os.path.abspath(args.list) if args.list else ""),
               "runs: the median of %d timed runs after %d warm-up%s, every output removed before each run"
               % (args.runs, args.warmups, "" if args.warmups == 1 else "s"),
               "limits: %g s and %s per run (the memory of its processes together)"
               % (args.time_limit, size_text(limits[1])),
               "tools:"]
        txt += ["  %s: %s" % (name, said) for name, (_, said) in tools.items()]
        txt.append("not installed: %s" % ("; ".join(absent) or "none"))
        if stood["interrupted"]:
            txt.append("interrupted: %s; the rows after it were not run" % stood["interrupted"])
        write_whole(txt_path, "\n".join(txt) + "\n")

    signal.signal(signal.SIGTERM, interrupt)
    signal.signal(signal.SIGINT, interrupt)
    write()
    say("the figures go to %s and %s as each row ends" % (args.csv, txt_path))
    row = None
    try:
        for row in rows:
            tool = row["tool"]
            result = dict(row, version="", files_in="", median_s="", cpu_s="", peak_mb="", note="",
                          peak_of_sum_mb="")
            needs = row["needs"].split() + re.findall(r"\bPATH/([^\s/]+)", row["command"])
            found = {name: shutil.which(name, path=args.path) for name in dict.fromkeys(needs)}
            absent = [name for name, where in found.items() if not where]
            files = schemas
            if row[LIST_COLUMN]:
                with open(row[LIST_COLUMN]) as f:
                    listed = [line.strip() for line in f if line.strip()]
                missing = [rel for rel in listed if rel not in tree_path]
                files = [tree_path[rel] for rel in listed if rel in tree_path]
            if absent:
                result.update(finished="not installed", note="not on PATH: " + " ".join(absent))
                say("%s: not installed (%s not on PATH), skipped" % (tool, " ".join(absent)))
            elif row[LIST_COLUMN] and missing:
                result.update(finished="not run", note=(
                    "%d of the %d files of %s are not laid out (not in the corpus, or another holds their "
                    "import path): %s%s" % (len(missing), len(listed), os.path.basename(row[LIST_COLUMN]),
                                            ", ".join(missing[:2]), ", ..." if len(missing) > 2 else "")))
                say("%s: not run: %s" % (tool, result["note"]))
            else:
                measure_row(row, result, files, found, args, run_dir, env, limits, tools)
            results.append(result)
            write()
    except Interrupted as e:
        stood["interrupted"] = "by %s during the row %s" % (e, row["tool"] if row else "none")
        write()
        say("\ninterrupted %s; %s holds the rows before it" % (stood["interrupted"], args.csv))
        sys.exit(130)
    say("\nwrote %s and %s" % (args.csv, txt_path))
    try:
        sys.stdout.close()
    except OSError:
        pass  # the console is gone: the figures are in their files


def measure_row(row, result, files, found, args, run_dir, env, limits, tools):
    """Runs ROW's warm-ups and timed runs and puts its figures in RESULT."""
    tool = row["tool"]
    for name, where in found.items():
        if name not in tools:
            version = version_of(where, args.project_bin, args.project_version)
            real = os.path.realpath(where)
            tools[name] = (version, "%s%s, %s%s" % (where, " -> " + real if real != where else "", version,
                                                    "".join("; ahead of " + other
                                                            for other in shadowed(name, where, args.path))))
            say("%s: %s" % (name, tools[name][1]))
    result["files_in"] = len(files)
    result["version"] = " + ".join(dict.fromkeys(tools[name][0] for name in found))
    command = re.sub(r"\bPATH/([^\s/]+)", lambda m: shlex.quote(found[m.group(1)]), row["command"])
    command = re.sub(r"\bFILES\b", '"$@"', command)
    log = os.path.join(run_dir, "logs", re.sub(r"[^A-Za-z0-9]+", "_", tool).strip("_") + ".stderr")
    walls, cpus, peaks, sums = [], [], [], []
    for i in range(args.warmups + args.runs):
        which = "warm-up %d" % (i + 1) if i < args.warmups else "run %d of %d" % (i - args.warmups + 1, args.runs)
        got = run_once(command, files if re.search(r"\bFILES\b", row["command"]) else [], run_dir, env, limits, log)
        if got["peak"] is not None:
            peaks.append(got["peak"])
        if got["summed"] is not None:
            sums.append(got["summed"])
        result.update(peak_mb=round(megabytes(max(peaks))) if peaks else "",
                      peak_of_sum_mb=round(megabytes(max(sums))) if sums else "")
        if "stopped" in got or "failed" in got:
            result.update(finished="no" if "stopped" in got else "failed", note=got.get("stopped", got.get("failed")))
            say("%s: %s (%s): %s" % (tool, "did not finish" if "stopped" in got else "failed", which,
                                     result["note"]))
            return
        if i >= args.warmups:
            walls.append(got["wall"])
            cpus.append(got["cpu"])
        say("%s: %s: %.3f s, %s" % (tool, which, got["wall"], size_text(got["peak"] or 0)))
    result.update(finished="yes", median_s=statistics.median(walls), cpu_s=statistics.median(cpus))


if __name__ == "__main__":
    main()
