#!/usr/bin/python3
"""Plots values of a run's table over time: one panel per name, one line per path (the object
that holds the value), into a PNG in the current folder named after the table.

    scripts/plot-table.py tabled_output.tab [NAME ...]

Without names it plots every name in the table. Needs Debian's python3-matplotlib.
"""

import pathlib
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402 (the back end must be chosen first)

# Beyond this many paths a panel draws them all but names only the first ones in its legend.
LEGEND_ENTRIES = 8


def read_table(source):
    """{name: {path: ([times], [values])}} and {name: unit}, in the order of the file. The
    columns are tab-separated and padded with blanks; names, units and paths are quoted."""
    series, units = {}, {}
    with open(source, encoding="utf-8") as lines:
        header = [word.strip() for word in next(lines).split("\t")]
        column = {word: k for k, word in enumerate(header)}
        for line in lines:
            words = [word.strip().strip('"') for word in line.rstrip("\n").split("\t")]
            if len(words) < len(header):
                continue
            name, path = words[column["name"]], words[column["path"]]
            times, values = series.setdefault(name, {}).setdefault(path, ([], []))
            times.append(float(words[column["time"]]))
            values.append(float(words[column["value"]]))
            units.setdefault(name, words[column["unit"]])
    return series, units


def plot(source, names):
    series, units = read_table(source)
    missing = [name for name in names if name not in series]
    if missing:
        sys.exit(f"{source}: no values named {', '.join(missing)}; it holds "
                 f"{', '.join(series) or 'none'}")
    names = names or list(series)
    if not names:
        sys.exit(f"{source}: the table holds no values")
    columns = 1 if len(names) < 4 else 2
    rows = -(-len(names) // columns)
    figure, axes = plt.subplots(rows, columns, figsize=(6.5 * columns, 2.8 * rows),
                                squeeze=False)
    for panel, name in zip(axes.flat, names):
        for path, (times, values) in series[name].items():
            panel.plot(times, values, label=path or "/")
        panel.set_title(name, fontsize=10)
        unit = units[name]
        panel.set_ylabel(unit if unit not in ("", "na", "noUnit") else "")
        handles, labels = panel.get_legend_handles_labels()
        if len(handles) > 1:
            more = len(handles) - LEGEND_ENTRIES
            if more > 0:
                handles, labels = handles[:LEGEND_ENTRIES], labels[:LEGEND_ENTRIES]
                labels[-1] += f" (and {more} more)"
            panel.legend(handles, labels, fontsize=7)
        elif labels:
            panel.text(0.01, 0.97, labels[0], transform=panel.transAxes, fontsize=7,
                       va="top", color="0.4")
        panel.set_xlabel("time (day)")
    for panel in axes.flat[len(names):]:
        panel.set_visible(False)
    figure.tight_layout()
    target = pathlib.Path(source).with_suffix(".png").name
    figure.savefig(target, dpi=100)
    print(f"wrote {target}")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    plot(sys.argv[1], sys.argv[2:])
