#!/usr/bin/python3
"""Draws the figures of bench/peers.sh (or of bench/peers/DATE.csv) as an SVG.

  chart.py FIGURES.csv OUT.svg [--date YYYY-MM-DD]

Two panels side by side, one row per tool, grouped by language: the median
time and the peak memory, each on a log scale. Ours (tarnel, fenrik, quorvi)
come first in their language; a peer sits in the language of the program it
is compared with, apart from those that make descriptors only (parse and
link) and the rows compared with none (the floor). A row that did not finish
is hatched to where it was stopped (the first "N s" of its note, and the
memory it held then); a row not installed is named without bars; a row run
on fewer schemas than the others says so.

The same CSV gives the same bytes: the SVG's date is the measurement's (the
CSV's name, or --date) and its ids come from a fixed salt. Text is drawn as
paths, in the DejaVu Sans that Debian's matplotlib uses, so that the chart
looks the same in every viewer.
"""
import argparse
import csv
import math
import os
import re
import textwrap

import matplotlib

matplotlib.use("svg")
import matplotlib.pyplot as plt  # noqa: E402  (after the back end is chosen)
from matplotlib.patches import Patch  # noqa: E402

OURS = {"tarnel": "Java", "fenrik": "Go", "quorvi": "TypeScript"}
PARSE_ONLY = "Parse and link only"
FLOOR = "Floor"
GROUPS = ["Java", "Go", "TypeScript", PARSE_ONLY, FLOOR]
COLOURS = {"ours": "#2a7ab8", "peer": "#d9822b", "floor": "#9a9a9a"}
GREY = "#555555"
RED = "#b03020"


def group_of(row):
    if row["tool"] in OURS:
        return OURS[row["tool"]]
    if row["makes"].startswith("descriptors only"):
        return PARSE_ONLY
    if row["compared_with"]:
        return OURS.get(row["compared_with"], row["compared_with"])
    return FLOOR


def decades(values, unit_text):
    """Ticks at the powers of ten that the values span, with their units."""
    low, high = math.floor(math.log10(min(values))), math.ceil(math.log10(max(values)))
    ticks = [10.0 ** e for e in range(low, high + 1)]
    return ticks, [unit_text(t) for t in ticks]


def seconds(x):
    return "%g s" % x


def memory(mb):
    return "%g MB" % mb if mb < 1000 else "%.3g GB" % (mb / 1000)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("csv")
    p.add_argument("svg")
    p.add_argument("--date")
    args = p.parse_args()
    named = re.search(r"\d{4}-\d{2}-\d{2}", os.path.basename(args.csv))
    date = args.date or (named.group(0) if named else None)

    with open(args.csv, newline="") as f:
        rows = list(csv.DictReader(f))
    counts = [int(r["files_in"]) for r in rows if r["files_in"]]
    files = max(set(counts), key=counts.count) if counts else 0

    def rank(i):
        """Groups in the order of GROUPS (others last), ours first in each."""
        g = group_of(rows[i])
        return GROUPS.index(g) if g in GROUPS else len(GROUPS), rows[i]["tool"] not in OURS, i

    # From the top: a heading per group, then its rows.
    lines = []  # (kind, the group's name or the row, group)
    for i in sorted(range(len(rows)), key=rank):
        g = group_of(rows[i])
        if not lines or lines[-1][2] != g:
            lines.append(("group", g, g))
        lines.append(("row", rows[i], g))

    plt.rcParams.update({"svg.hashsalt": "protogen-peers", "svg.fonttype": "path", "font.family": "DejaVu Sans",
                         "font.size": 9, "hatch.linewidth": 0.8})
    fig, (left, right) = plt.subplots(1, 2, figsize=(11, 0.3 * len(lines) + 1.7), sharey=True,
                                      gridspec_kw={"width_ratios": [3, 2], "wspace": 0.05})
    stops = []
    for r in rows:
        stop = re.search(r"(\d+(?:\.\d+)?) s\b", r["note"]) if r["finished"] == "no" else None
        stops.append(float(stop.group(1)) if stop else None)
    times = [float(r["median_s"]) for r in rows if r["median_s"]] + [s for s in stops if s]
    peaks = [float(r["peak_mb"]) for r in rows if float(r["peak_mb"] or 0) > 0]
    # Both scales span the figures, with room on the right for the labels.
    times, peaks = times or [1.0], peaks or [1.0]
    left.set_xscale("log")
    left.set_xlim(min(times) / 2, max(times) * 30)
    left.set_xticks(*decades(times, seconds))
    right.set_xscale("log")
    right.set_xlim(min(peaks) / 2, max(peaks) * 200)
    right.set_xticks(*decades(peaks, memory))
    for ax in (left, right):
        ax.minorticks_off()

    labels = []
    for y, (kind, item, g) in enumerate(lines):
        if kind == "group":
            labels.append(item)
            continue
        r = item
        labels.append(r["tool"])
        colour = COLOURS["ours" if r["tool"] in OURS else "floor" if g == FLOOR else "peer"]
        start = left.get_xlim()[0]
        if r["finished"] == "not installed":
            left.text(start * 1.2, y, "not installed (%s)" % r["note"], va="center", color=GREY)
            continue
        fewer = bool(r["files_in"]) and int(r["files_in"]) != files
        if r["finished"] == "yes":
            t = float(r["median_s"])
            left.barh(y, t, height=0.7, color=colour, hatch="xx" if fewer else None, edgecolor="white",
                      linewidth=0)
            text = r["median_s"] + " s"
            if r["times_ours"] and r["compared_with"]:
                text += ": %sx %s" % (r["times_ours"], r["compared_with"])
                if fewer:
                    text += ", on %s schemas only" % r["files_in"]
            left.text(t * 1.2, y, text, va="center")
        else:
            stop = stops[rows.index(r)]
            if stop:
                left.barh(y, stop, height=0.7, color="white", edgecolor=colour, hatch="////", linewidth=0.8)
            left.text(start * 1.2, y, textwrap.fill("did not finish: " + r["note"], 95), va="center", color=RED,
                      fontsize=8, linespacing=1.0, bbox={"facecolor": "white", "edgecolor": "none", "pad": 0.5})
        if float(r["peak_mb"] or 0) > 0:
            mb = float(r["peak_mb"])
            if r["finished"] == "yes":
                right.barh(y, mb, height=0.7, color=colour, linewidth=0)
                right.text(mb * 1.2, y, memory(mb), va="center")
            else:
                right.barh(y, mb, height=0.7, color="white", edgecolor=colour, hatch="////", linewidth=0.8)
                right.text(mb * 1.2, y, memory(mb), va="center", color=RED)
        else:
            right.text(right.get_xlim()[0] * 1.2, y, "not measured", va="center", color=GREY)

    left.set_yticks(range(len(lines)), labels)
    for tick, (kind, _, _) in zip(left.get_yticklabels(), lines):
        if kind == "group":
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
    left.legend(handles=[Patch(color=COLOURS["ours"], label="ours"), Patch(color=COLOURS["peer"], label="peers"),
                         Patch(facecolor="white", edgecolor=COLOURS["peer"], hatch="////", label="did not finish")],
                loc="upper right", frameon=False)
    title = "tarnel, fenrik and quorvi beside other generators: %s real-world schemas" % format(files, ",")
    fig.suptitle(title + (", measured %s" % date if date else ""), x=0.01, ha="left", fontweight="bold")
    fig.text(0.01, 0.01, "The peers also resolve imports and write codecs, descriptors and runtime classes; ours "
             "write plain data declarations.", fontsize=8, color=GREY)
    height = fig.get_figheight()
    fig.subplots_adjust(left=0.19, right=0.995, top=1 - 0.4 / height, bottom=0.7 / height)
    fig.savefig(args.svg, metadata={"Date": date, "Creator": "bench/peers/chart.py (matplotlib %s)"
                                                                % matplotlib.__version__})


if __name__ == "__main__":
    main()
