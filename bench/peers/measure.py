#!/usr/bin/env python3
"""Runs the rows of bench/peers.sh's tables in a laid-out folder and writes
their figures as CSV. bench/peers.sh lays out the folder and calls this; see
its usage for the whole run.

  measure.py --dir RUN_DIR --csv OUT.csv --table TABLE [--table TABLE...]
             [--only TOOL...] [--runs N] [--warmups N] [--time-limit S]
             [--memory-limit MB] [--path PATH] [--corpus TEXT]

A table is tab-separated with a header line: tool, needs (the programs the
command runs, looked up on PATH), compared_with (the tool of the same table
whose time the row's is divided by), makes, command. Lines that start with
"#" and empty lines are left out. In a command, PATH/NAME is replaced by where
NAME is found on PATH and FILES by the schemas of tree/, as arguments.

Each command runs in RUN_DIR through /bin/sh under GNU time (/usr/bin/time,
which tells its peak memory), in a process group of its own, with standard
input and output from and to /dev/null and standard error to RUN_DIR/logs/.
Before each run, out/ and our programs' output folders are removed, and out/
is made again with the folders the command writes into: the value of each
--..._out= option that lies below out/, and the folder of any other path below
out/. A run is stopped when it takes longer than the time limit or when its
processes (the command's and all their descendants) hold more memory than the
memory limit together; the row is then reported as not finished, with where
it stood, and not run again. So is a run that exits with a status other
than 0.

The CSV has the columns of the figures in bench/peers/: the median wall time
and the median processor time (user and system) of the timed runs, the peak
memory (the larger of the biggest process's peak and the most the row's
processes held at once in samples every 20 ms, in MB of 10^6 bytes), and the
median over that of the row it is compared with. The .txt of the same name
beside it says when, on what machine and with what settings it was measured.
"""
import argparse
import csv
import datetime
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
           "finished", "note"]
TABLE_COLUMNS = ["tool", "needs", "compared_with", "makes", "command"]
# Our programs' output folders, removed before every run with out/.
OUTPUTS = ["out", "Protocal_java", "Protocal_go", "Protocal"]
SAMPLE_S = 0.02
PAGE_KB = os.sysconf("SC_PAGE_SIZE") // 1024


def read_tables(paths, only):
    rows = []
    for path in paths:
        with open(path, newline="") as f:
            lines = [line for line in f.read().split("\n") if line.strip() and not line.startswith("#")]
        header = lines[0].split("\t")
        if header != TABLE_COLUMNS:
            sys.exit("%s: the header must be %s" % (path, "\\t".join(TABLE_COLUMNS)))
        for number, line in enumerate(lines[1:], 2):
            cells = line.split("\t")
            if len(cells) != len(TABLE_COLUMNS):
                sys.exit("%s: row %d has %d cells, not %d" % (path, number, len(cells), len(TABLE_COLUMNS)))
            row = dict(zip(TABLE_COLUMNS, cells))
            if not only or row["tool"] in only:
                rows.append(row)
    missing = set(only) - {row["tool"] for row in rows}
    if missing:
        sys.exit("no row named %s" % ", ".join(sorted(missing)))
    return rows


def tree_kb(pid):
    """Resident memory of process PID and its descendants together, in KiB."""
    total, todo = 0, [pid]
    while todo:
        p = todo.pop()
        try:
            with open("/proc/%d/statm" % p) as f:
                total += int(f.read().split()[1]) * PAGE_KB
            for task in os.listdir("/proc/%d/task" % p):
                with open("/proc/%d/task/%s/children" % (p, task)) as f:
                    todo += [int(child) for child in f.read().split()]
        except (OSError, ValueError):
            pass  # the process ended meanwhile
    return total


def files_below(paths):
    return sum(len(names) for p in paths for _, _, names in os.walk(p))


def fresh_outputs(run_dir, args):
    """Removes every output, then makes out/ and the folders ARGS write into."""
    for name in OUTPUTS:
        shutil.rmtree(os.path.join(run_dir, name), ignore_errors=True)
    os.mkdir(os.path.join(run_dir, "out"))
    for arg in args:
        option, _, value = arg.partition("=")
        if option.startswith("--") and option.endswith("_out") and value.startswith("out/"):
            folder = value
        elif arg.startswith("out/"):
            folder = os.path.dirname(arg)
        else:
            continue
        os.makedirs(os.path.join(run_dir, folder), exist_ok=True)


def megabytes(kb):
    """KiB, as the kernel counts, in MB of 10^6 bytes."""
    return kb * 1024 / 1e6


def size_text(kb):
    mb = megabytes(kb)
    return "%.1f GB" % (mb / 1000) if mb >= 1000 else "%d MB" % round(mb)


def last_line(path):
    with open(path, errors="replace") as f:
        lines = [line.strip() for line in f if line.strip()]
    return lines[-1][:160] if lines else ""


def run_once(command, run_dir, env, limits, log):
    """One run of COMMAND: (wall s, cpu s, peak KiB, None) when it exits 0,
    else (None, None, peak KiB, where it stood)."""
    time_limit, memory_kb = limits
    fresh_outputs(run_dir, shlex.split(command))
    peak_file = log + ".peak"
    with open(log, "wb") as err:
        start = time.perf_counter()
        # GNU time tells the peak of the command's processes alone: a process
        # forked from this one starts with this one's memory, and would count it.
        proc = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", peak_file, "/bin/sh", "-c", command],
                                cwd=run_dir, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=err, start_new_session=True)
        ended = select.poll()
        pidfd = os.pidfd_open(proc.pid)
        ended.register(pidfd, select.POLLIN)
        most = 0
        stop = None
        while not ended.poll(SAMPLE_S * 1000):
            elapsed = time.perf_counter() - start
            in_use = tree_kb(proc.pid)
            most = max(most, in_use)
            if elapsed > time_limit:
                stop = "stopped at %.0f s by the time limit (%g s) with %s in use" % (elapsed, time_limit,
                                                                                    size_text(in_use))
            elif in_use > memory_kb:
                stop = "stopped at %.1f s by the memory limit (%s) with %s in use" % (elapsed, size_text(memory_kb),
                                                                                     size_text(in_use))
            if stop:
                os.killpg(proc.pid, signal.SIGKILL)
                break
        wall = time.perf_counter() - start
        _, status, usage = os.wait4(proc.pid, 0)
        os.close(pidfd)
        proc.returncode = os.waitstatus_to_exitcode(status)
    try:
        os.killpg(proc.pid, signal.SIGKILL)  # what the command left behind
    except ProcessLookupError:
        pass
    written = "%d files written" % files_below(os.path.join(run_dir, o) for o in OUTPUTS)
    if stop:
        return None, None, most, "%s; %s" % (stop, written)
    with open(peak_file) as f:
        said = f.read().split()
    # time writes "Command exited with non-zero status N" before the figure.
    peak = max(int(said[-1]) if said and said[-1].isdigit() else 0, most)
    if proc.returncode != 0:
        how = "exited with status %d" % proc.returncode
        if proc.returncode > 128:
            how += " (signal %d)" % (proc.returncode - 128)
        said = last_line(log)
        return None, None, peak, "%s after %.0f s; %s%s" % (how, wall, written, ": " + said if said else "")
    return wall, usage.ru_utime + usage.ru_stime, peak, None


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
        owner = subprocess.run(["dpkg-query", "-S", path], capture_output=True, text=True)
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
    return "%s, %s %s, %d cores (%s), %s of memory" % (system, platform.system(), platform.release(),
                                                       os.cpu_count(), cpu, size_text(mem_kb))


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--dir", required=True)
    p.add_argument("--csv", required=True)
    p.add_argument("--table", action="append", required=True)
    p.add_argument("--only", action="append", default=[])
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("--warmups", type=int, default=1)
    p.add_argument("--time-limit", type=float, default=1200)
    p.add_argument("--memory-limit", type=float, help="MB; default three quarters of the machine's memory")
    p.add_argument("--path", default=os.environ.get("PATH", ""), help="where the rows' programs are looked up")
    p.add_argument("--project-bin", help="the folder of our programs")
    p.add_argument("--project-version", default="this project")
    p.add_argument("--corpus", default="", help="where the schemas came from, for the notes")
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
    run_dir = os.path.abspath(args.dir)
    with open(os.path.join(run_dir, "files.txt")) as f:
        schemas = [line.rstrip("\n") for line in f if line.strip()]
    os.makedirs(os.path.join(run_dir, "logs"), exist_ok=True)
    env = dict(os.environ, PATH=args.path)
    rows = read_tables(args.table, args.only)

    results = {}
    for row in rows:
        tool = row["tool"]
        result = results[tool] = dict(row, version="", files_in="", median_s="", cpu_s="",
                                      peak_mb="", times_ours="", note="")
        needs = row["needs"].split() + re.findall(r"\bPATH/([^\s/]+)", row["command"])
        found = {name: shutil.which(name, path=args.path) for name in dict.fromkeys(needs)}
        absent = [name for name, where in found.items() if not where]
        if absent:
            result.update(finished="not installed", note="not on PATH: " + " ".join(absent))
            print("%s: not installed (%s not on PATH), skipped" % (tool, " ".join(absent)), flush=True)
            continue
        result["files_in"] = len(schemas)
        result["version"] = " + ".join(version_of(where, args.project_bin, args.project_version)
                                       for where in found.values())
        command = re.sub(r"\bPATH/([^\s/]+)", lambda m: shlex.quote(found[m.group(1)]), row["command"])
        command = re.sub(r"\bFILES\b", lambda m: " ".join(map(shlex.quote, schemas)), command)
        log = os.path.join(run_dir, "logs", re.sub(r"[^A-Za-z0-9]+", "_", tool).strip("_") + ".stderr")
        walls, cpus, peak = [], [], 0
        for i in range(args.warmups + args.runs):
            which = "warm-up %d" % (i + 1) if i < args.warmups else "run %d of %d" % (i - args.warmups + 1, args.runs)
            wall, cpu, kb, stood = run_once(command, run_dir, env, limits, log)
            peak = max(peak, kb)
            if stood:
                result.update(finished="no", peak_mb=round(megabytes(kb)), note=stood)
                print("%s: did not finish (%s): %s" % (tool, which, stood), flush=True)
                break
            if i >= args.warmups:
                walls.append(wall)
                cpus.append(cpu)
            print("%s: %s: %.3f s, %s" % (tool, which, wall, size_text(kb)), flush=True)
        else:
            result.update(finished="yes", median_s=statistics.median(walls), cpu_s=statistics.median(cpus),
                          peak_mb=round(megabytes(peak)))

    for result in results.values():
        base = results.get(result["compared_with"])
        if base and isinstance(base["median_s"], float) and isinstance(result["median_s"], float):
            ratio = result["median_s"] / base["median_s"]
            result["times_ours"] = "%d" % round(ratio) if ratio >= 10 else "%.2g" % ratio
            base["times_ours"] = "1"
    with open(args.csv, "w", newline="") as f:
        out = csv.DictWriter(f, COLUMNS, extrasaction="ignore", lineterminator="\n")
        out.writeheader()
        for result in results.values():
            for key in ("median_s", "cpu_s"):
                if isinstance(result[key], float):
                    result[key] = number(result[key])
            out.writerow(result)

    absent = ["%s (%s)" % (r["tool"], r["note"]) for r in results.values() if r["finished"] == "not installed"]
    size = sum(os.path.getsize(os.path.join(run_dir, s)) for s in schemas)
    with open(os.path.splitext(args.csv)[0] + ".txt", "w") as f:
        f.write("date: %s\n" % datetime.date.today().isoformat())
        f.write("machine: %s\n" % machine())
        f.write("schemas: %d files, %.1f MB, %s\n" % (len(schemas), size / 1e6, args.corpus or run_dir))
        f.write("runs: the median of %d timed runs after %d warm-up%s, every output removed before each run\n"
                % (args.runs, args.warmups, "" if args.warmups == 1 else "s"))
        f.write("limits: %g s and %s per run\n" % (args.time_limit, size_text(limits[1])))
        f.write("not installed: %s\n" % ("; ".join(absent) or "none"))
    print("\nwrote %s and %s" % (args.csv, os.path.splitext(args.csv)[0] + ".txt"))


if __name__ == "__main__":
    main()
