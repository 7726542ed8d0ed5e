#!/usr/bin/python3
"""Draws the figures of bench/peers.sh (or of bench/peers/DATE.csv) as an SVG.

  chart.py FIGURES.csv OUT.svg [--date YYYY-MM-DD]
  chart.py FIGURES.csv --describe [--date YYYY-MM-DD]

Two panels side by side, one row per tool, grouped by language: the median
time and the peak memory (peak_mb), each on a log scale. Ours (tarnel,
fenrik, quorvi) come first in their language; a peer sits in the language of
the program it is compared with, apart from those that make descriptors only
(parse and link) and the rows compared with none (the floor). A row on fewer
schemas than the others says so; a row not installed or not run is named
without bars, a row that failed with its error.

A row that did not finish (stopped at a limit) is hatched. Its time bar
reaches past the longest finished row and every point where a row was
stopped, the same length for every such row, so that it never reads as
faster than one that finished; it is marked "stopped at N s / M GB": the
first "N s" of its note, and the memory its note says was in use then (else
its peak_mb). Its memory bar reaches the memory limit that stopped it (as its
note names it), or its peak_mb.

The title carries the date of the figures: --date, else the date line of the
.txt beside the CSV, else a date in the CSV's name; with none, no chart. The
same CSV gives the same bytes: the SVG's date is that date and its ids come
from a fixed salt. Text is drawn as paths, in the DejaVu Sans that Debian's
matplotlib uses, so that the chart looks the same in every viewer.
--describe prints the title and each row's bars and labels instead, as text.
"""
import argparse
import csv
import math
import os
import re
import sys
import textwrap

OURS = {"tarnel": "Java", "fenrik": "Go", "quorvi": "TypeScript"}
PARSE_ONLY = "Parse and link only"
FLOOR = "Floor"
GROUPS = ["Java", "Go", "TypeScript", PARSE_ONLY, FLOOR]
COLOURS = {"ours": "#2a7ab8", "peer": "#d9822b", "floor": "#9a9a9a"}
GREY = "#555555"
RED = "#b03020"
# How far past the longest finished row, and past every stop, the time bar
# of a row that did not finish reaches.
BEYOND = 1.5


def group_of(row):
    if row["tool"] in OURS:
        return OURS[row["tool"]]
    if row["makes"].startswith("descriptors only"):
        return PARSE_ONLY
    if row["compared_with"]:
        return OURS.get(row["compared_with"], row["compared_with"])
    return FLOOR


def decades(values, unit_text, end):
    """Ticks at the powers of ten that the values span, short of the panel's
    END, with their units."""
    low, high = math.floor(math.log10(min(values))), math.ceil(math.log10(max(values)))
    ticks = [10.0 ** e for e in range(low, high + 1) if 10.0 ** e < end / 1.5]
    return ticks, [unit_text(t) for t in ticks]


def seconds(x):
    return "%g s" % x


def memory(mb):
    return "%g MB" % mb if mb < 1000 else "%.3g GB" % (mb / 1000)


def mb_of(text):
    """"12 MB" or "8.1 GB" as MB."""
    number, unit = text.split()
    return float(number) * (1000 if unit == "GB" else 1)


def date_of(csv_path, given):
    if given:
        return given
    txt = os.path.splitext(csv_path)[0] + ".txt"
    if os.path.exists(txt):
        with open(txt) as f:
            for line in f:
                if line.startswith("date: "):
                    return line.split(None, 1)[1].strip()
    named = re.search(r"\d{4}-\d{2}-\d{2}", os.path.basename(csv_path))
    return named.group(0) if named else None


def layout(rows):
    """The chart's lines from the top: a heading per group, then its rows,
    each with its bars (kind, value, label) in the time and memory panels."""
    counts = [int(r["files_in"]) for r in rows if r["files_in"]]
    files = max(set(counts), key=counts.count) if counts else 0
    stopped = [r for r in rows if r["finished"] == "no"]
    stops = {}
    for r in stopped:
        at = re.search(r"(\d+(?:\.\d+)?) s\b", r["note"])
        stops[r["tool"]] = float(at.group(1)) if at else None
    finished = [float(r["median_s"]) for r in rows if r["finished"] == "yes" and r["median_s"]]
    reach = max(finished + [s for s in stops.values() if s] or [1.0]) * BEYOND

    def rank(i):
        """Groups in the order of GROUPS (others last), ours first in each."""
        g = group_of(rows[i])
        return GROUPS.index(g) if g in GROUPS else len(GROUPS), rows[i]["tool"] not in OURS, i

    lines = []
    for i in sorted(range(len(rows)), key=rank):
        r, g = rows[i], group_of(rows[i])
        if not lines or lines[-1]["group"] != g:
            lines.append({"kind": "group", "name": g, "group": g})
        line = {"kind": "row", "name": r["tool"], "group": g, "time": None, "memory": None, "text": None,
                "colour": COLOURS["ours" if r["tool"] in OURS else "floor" if g == FLOOR else "peer"]}
        lines.append(line)
        fewer = bool(r["files_in"]) and int(r["files_in"]) != files
        peak = float(r["peak_mb"]) if float(r["peak_mb"] or 0) > 0 else None
        if r["finished"] == "yes":
            text = r["median_s"] + " s"
            if r["times_ours"] and r["compared_with"]:
                text += ": %sx %s" % (r["times_ours"], r["compared_with"])
                if fewer:
                    text += ", on %s schemas only" % r["files_in"]
            line["time"] = ("fewer" if fewer else "done", float(r["median_s"]), text)
            line["memory"] = ("done", peak, memory(peak)) if peak else None
        elif r["finished"] == "no":
            held = re.search(r"with (\d+(?:\.\d+)? [MG]B) in use", r["note"])
            held = mb_of(held.group(1)) if held else peak
            at = stops[r["tool"]]
            mark = "stopped at %s" % (seconds(at) if at is not None else "an unknown time")
            mark += " / %s" % memory(held) if held else ""
            line["time"] = ("stopped", reach, "did not finish: " + mark)
            limit = re.search(r"memory limit \((\d+(?:\.\d+)? [MG]B)\)", r["note"])
            limit = mb_of(limit.group(1)) if limit else None
            top = max(limit or 0, peak or held or 0)
            text = memory(peak or held) if peak or held else ""
            if limit:
                text += "%s(limit %s)" % (" " if text else "", memory(limit))
            line["memory"] = ("stopped", top, text) if top else None
        elif r["finished"] == "failed":
            line["text"] = ("red", "failed: " + r["note"])
        else:
            line["text"] = ("grey", "%s (%s)" % (r["finished"], r["note"]))
    return lines, files


def title_of(files, date):
    return "tarnel, fenrik and quorvi beside other generators: %s real-world schemas, measured %s" % (
        format(files, ","), date)


def describe(lines, title):
    print(title)
    for line in lines:
        if line["kind"] == "group":
            print("[%s]" % line["name"])
            continue
        parts = [line["name"]]
        for panel in ("time", "memory"):
            if line[panel]:
                kind, value, text = line[panel]
                parts.append("%s %s bar to %s: %s" % (panel, kind, seconds(value) if panel == "time"
                                                       else memory(value), text))
        if line["text"]:
            parts.append("%s text: %s" % line["text"])
        print("  " + " | ".join(parts))


def draw(lines, title, date, svg):
    import matplotlib

    matplotlib.use("svg")
    import matplotlib.pyplot as plt
    from matplotlib.patches import Patch

    plt.rcParams.update({"svg.hashsalt": "protogen-peers", "svg.fonttype": "path", "font.family": "DejaVu Sans",
                         "font.size": 9, "hatch.linewidth": 0.8})
    fig, (left, right) = plt.subplots(1, 2, figsize=(11, 0.3 * len(lines) + 1.7), sharey=True,
                                      gridspec_kw={"width_ratios": [3, 2], "wspace": 0.05})
    times = [line["time"][1] for line in lines if line.get("time")]
    peaks = [line["memory"][1] for line in lines if line.get("memory")]
    # Both scales span the figures, with room on the right for the labels
    # (those of the rows that did not finish are inside their bars).
    times, peaks = times or [1.0], peaks or [1.0]
    finished = [line["time"][1] for line in lines if line.get("time") and line["time"][0] != "stopped"]
    left.set_xscale("log")
    left.set_xlim(min(times) / 2, max(max(finished or [0]) * 30, max(times) * 1.3))
    left.set_xticks(*decades(times, seconds, left.get_xlim()[1]))
    right.set_xscale("log")
    right.set_xlim(min(peaks) / 2, max(peaks) * 1000)
    right.set_xticks(*decades(peaks, memory, right.get_xlim()[1]))
    for ax in (left, right):
        ax.minorticks_off()

    for y, line in enumerate(lines):
        if line["kind"] == "group":
            continue
        colour = line["colour"]
        for ax, bar in ((left, line["time"]), (right, line["memory"])):
            if not bar:
                continue
            kind, value, text = bar
            if kind == "stopped" and ax is left:
                ax.barh(y, value, height=0.7, color="white", edgecolor=colour, hatch="////", linewidth=0.8)
                ax.text(ax.get_xlim()[0] * 1.2, y, text, va="center", color=RED,
                        bbox={"facecolor": "white", "edgecolor": "none", "pad": 0.5})
            elif kind == "stopped":
                ax.barh(y, value, height=0.7, color="white", edgecolor=colour, hatch="////", linewidth=0.8)
                ax.text(value * 1.2, y, text, va="center", color=RED)
            else:
                ax.barh(y, value, height=0.7, color=colour, hatch="xx" if kind == "fewer" else None,
                        edgecolor="white", linewidth=0)
                ax.text(value * 1.2, y, text, va="center")
        if line["text"]:
            colour, text = line["text"]
            left.text(left.get_xlim()[0] * 1.2, y, textwrap.fill(text, 95), va="center",
                      color=RED if colour == "red" else GREY, fontsize=8, linespacing=1.0)
        if not line["memory"] and not line["text"]:
            right.text(right.get_xlim()[0] * 1.2, y, "not measured", va="center", color=GREY)

    left.set_yticks(range(len(lines)), [line["name"] for line in lines])
    for tick, line in zip(left.get_yticklabels(), lines):
        if line["kind"] == "group":
            tick.set_fontweight("bold")
    left.set_ylim(len(lines) - 0.4, -0.6)
    for ax in (left, right):
        ax.tick_params(axis="y", length=0)
        ax.grid(axis="x", color="#dddddd", linewidth=0.6)
        ax.set_axisbelow(True)
        for side in ("top", "right"):
            ax.spines[side].set_visible(False)
    left.set_xlabel("median wall time (log scale; less is better)")
    right.set_xlabel("peak memory (log scale)")
    fig.legend(handles=[Patch(color=COLOURS["ours"], label="ours"), Patch(color=COLOURS["peer"], label="peers"),
                         Patch(facecolor="white", edgecolor=COLOURS["peer"], hatch="////",
                               label="did not finish")],
                loc="lower right", ncol=3, frameon=False, fontsize=8)
    fig.suptitle(title, x=0.01, ha="left", fontweight="bold")
    fig.text(0.01, 0.01, "The peers also resolve imports and write codecs, descriptors and runtime classes; ours "
             "write plain data declarations.", fontsize=8, color=GREY)
    height = fig.get_figheight()
    fig.subplots_adjust(left=0.19, right=0.995, top=1 - 0.4 / height, bottom=0.7 / height)
    # Drawn beside it, then put in its place: never seen half-written.
    part = svg + ".part"
    fig.savefig(part, format=os.path.splitext(svg)[1][1:] or "svg",
                metadata={"Date": date, "Creator": "bench/peers/chart.py (matplotlib %s)" % matplotlib.__version__})
    os.replace(part, svg)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("csv")
    p.add_argument("svg", nargs="?")
    p.add_argument("--date")
    p.add_argument("--describe", action="store_true", help="print the bars and labels as text, draw nothing")
    args = p.parse_args()
    if not args.svg and not args.describe:
        p.error("give OUT.svg, or --describe")
    with open(args.csv, newline="") as f:
        rows = list(csv.DictReader(f))
    lines, files = layout(rows)
    date = date_of(args.csv, args.date)
    if not date:
        sys.exit("%s: no date of the figures (no .txt beside it with one, none in its name): give --date"
                 % args.csv)
    if args.describe:
        describe(lines, title_of(files, date))
    else:
        draw(lines, title_of(files, date), date, args.svg)


if __name__ == "__main__":
    main()
