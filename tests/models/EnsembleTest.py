"""Runs the GNU parallel example of docs/ensembles.md as it stands there (only the two settings
at its top point at this source tree and the program under test): three sowing depths of
models/bean-roots.xml run side by side, each in its own folder, and scripts/gather-tables.py
gathers their tables. The gathered table must hold every row of each run's own table, under
the depth that the folder names; and on the day of sowing a plant's D95 is its seed's depth,
since it has no root yet."""

import csv
import os
import pathlib
import re
import subprocess
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
TOP = HERE.parent.parent
PROGRAM = os.environ.get("OSTREL_PROGRAM", str(TOP / "build" / "simulate"))
DEPTHS = ("2", "4", "8")


def example():
    """The shell block of docs/ensembles.md that starts with the OSTREL setting."""
    text = (TOP / "docs" / "ensembles.md").read_text()
    block = re.search(r"```sh\n(OSTREL=.*?)```", text, re.S)
    assert block, "docs/ensembles.md: no shell block that starts with OSTREL="
    commands = re.sub(r"^OSTREL=.*$", f"OSTREL='{TOP}'", block.group(1), count=1, flags=re.M)
    return re.sub(r"^SIMULATE=.*$", f"SIMULATE='{PROGRAM}'", commands, count=1, flags=re.M)


def table_rows(path):
    lines = path.read_text().splitlines()[1:]
    return [[word.strip().strip('"') for word in line.split("\t")] for line in lines if line]


class GnuParallelExample(unittest.TestCase):
    def test_three_runs_are_gathered_with_their_depths(self):
        with tempfile.TemporaryDirectory(prefix="ostrel-ensemble-") as scratch:
            folder = pathlib.Path(scratch)
            done = subprocess.run(["bash", "-euc", example()], cwd=folder, capture_output=True,
                                  text=True, timeout=600)
            self.assertEqual(done.returncode, 0, done.stdout[-2000:] + done.stderr[-2000:])
            with open(folder / "runs.log") as log:
                codes = [row["Exitval"] for row in csv.DictReader(log, delimiter="\t")]
            self.assertEqual(codes, ["0"] * len(DEPTHS))
            with open(folder / "all.tab") as gathered:
                reader = csv.reader(gathered, delimiter="\t")
                header = next(reader)
                rows = list(reader)
            self.assertEqual(header, ["depth", "name", "time", "value", "rate", "unit", "path"])
            for depth in DEPTHS:
                own = table_rows(folder / "runs" / f"depth={depth}" / "tabled_output.tab")
                mine = [row[1:] for row in rows if row[0] == depth]
                self.assertEqual(mine, own, depth)
                sown = [float(row[2]) for row in mine if row[0] == "D95" and row[1] == "0.000"]
                self.assertEqual(sown, [-float(depth)])
            self.assertEqual({row[0] for row in rows}, set(DEPTHS))


if __name__ == "__main__":
    unittest.main()
