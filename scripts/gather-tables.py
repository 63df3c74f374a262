#!/usr/bin/python3
"""Gathers the tables of many runs into one tab-separated table on standard output, with a
column per varied parameter. Each run has a folder of its own, named after what it varies:
"depth=4" or "depth=4,rate=1.5" (any other name becomes the column "run").

    scripts/gather-tables.py runs/* > all.tab

The result has the columns of the parameters, then name, time, value, rate, unit and path,
without the padding and quotes of tabled_output.tab; a parameter that a run does not name is NA.
R reads it with read.delim("all.tab"), pandas with read_csv("all.tab", sep="\\t").
"""

import pathlib
import sys

COLUMNS = ("name", "time", "value", "rate", "unit", "path")


def parameters(folder):
    """{parameter: value} from a folder name such as "depth=4,rate=1.5"."""
    pairs = [part.split("=", 1) for part in folder.name.split(",")]
    if all(len(pair) == 2 and pair[0] for pair in pairs):
        return dict(pairs)
    return {"run": folder.name}


def rows(table):
    """The rows of a tabled_output.tab, each a list of the six columns, blanks and quotes gone."""
    with open(table, encoding="utf-8") as lines:
        header = [word.strip() for word in next(lines).split("\t")]
        if tuple(header) != COLUMNS:
            sys.exit(f"{table}: not a table of a run (its columns are {header})")
        for line in lines:
            words = [word.strip().strip('"') for word in line.rstrip("\n").split("\t")]
            if len(words) == len(COLUMNS):
                yield words


def gather(folders, out):
    runs = []
    for folder in map(pathlib.Path, folders):
        table = folder / "tabled_output.tab"
        if not table.is_file():
            sys.exit(f"{folder}: no tabled_output.tab (did the run fail? see its log)")
        runs.append((parameters(folder), table))
    if not runs:
        sys.exit(__doc__)
    varied = sorted({key for given, _ in runs for key in given})
    clash = [key for key in varied if key in COLUMNS]
    if clash:
        sys.exit(f"a parameter may not be named {', '.join(clash)}")
    out.write("\t".join(varied + list(COLUMNS)) + "\n")
    for given, table in runs:
        front = [given.get(key, "NA") for key in varied]
        for words in rows(table):
            out.write("\t".join(front + words) + "\n")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    gather(sys.argv[1:], sys.stdout)
