"""Runs the shipped soil column (models/soil-column.xml) and checks its Balance.out: the water
and solute balances close at every record, the water gained while it rains is no more than the
rain that fell, and the nitrate carried in by the rain raises the column's solute; the nitrate
tables below "soil" get a row at every record that agrees with the column's closed form, as in
the routine-based soil model (SoilTables.py)."""

import os
import pathlib
import subprocess
import sys
import tempfile

import SoilTables

HERE = pathlib.Path(__file__).resolve().parent
MODEL = HERE.parent.parent / "models" / "soil-column.xml"
PROGRAM = os.environ.get("OSTREL_PROGRAM", str(HERE.parent.parent / "build" / "simulate"))

RAIN = 1.0  # cm/day until day 5, as in the model
RAIN_NITRATE = 1.0  # umol/ml
SURFACE = 16.0  # cm2: 5 x 5 nodes 1 cm apart


def records(text):
    """[{label: value}] with "time" for the record's time line."""
    out = []
    for line in text.splitlines()[1:]:
        if line[:1].isdigit():
            out.append({"time": float(line)})
        elif out and "[" in line:
            label = line.split("[")[0].strip()
            value = line.split("]", 1)[1].strip().lstrip("=").split("=")[0]
            out[-1][label] = float(value)
    return out


def main():
    failures = []
    with tempfile.TemporaryDirectory(prefix="ostrel-soil-") as folder:
        # The model with a dump at its end, for the soil's tables.
        templates = os.path.relpath(MODEL.parent / "templates", folder)
        text = MODEL.read_text().replace('fileName="templates/', f'fileName="{templates}/')
        text = text.replace('<OstrelBase name="table">',
                            '<OstrelBase name="modelDump"><OstrelConstant name="startTime" '
                            'unit="day">10</OstrelConstant></OstrelBase><OstrelBase name="table">')
        model = pathlib.Path(folder) / "model.xml"
        model.write_text(text)
        done = subprocess.run([PROGRAM, str(model)], cwd=folder, capture_output=True, text=True,
                              timeout=300)
        if done.returncode != 0:
            print("FAILED: simulate:", done.stdout[-2000:], done.stderr[-2000:])
            return 1
        rows = records((pathlib.Path(folder) / "Balance.out").read_text())
        tables = SoilTables.read(pathlib.Path(folder) / "modelDump10.xml")
    SoilTables.check(tables, [row["time"] for row in rows], SURFACE, failures)
    if len(rows) < 7:
        failures.append(f"only {len(rows)} records")
    for row in rows[1:]:
        for label in ("WatBalR", "CncBalR"):
            if not abs(row.get(label, 0)) < 1.5:
                failures.append(f"day {row['time']}: {label} {row.get(label)} %")
    rainy = [row for row in rows if row["time"] <= 5]
    first, last_rainy = rows[0], rainy[-1]
    gained = last_rainy["Water"] - first["Water"]
    fallen = RAIN * last_rainy["time"] * SURFACE
    if not 0 < gained <= fallen:
        failures.append(f"water gained {gained} cm3 with {fallen} cm3 of rain")
    # Without mineralisation the solute can only grow by what the rain brought.
    brought = fallen * RAIN_NITRATE
    added = last_rainy["ConcVol"] - first["ConcVol"]
    if not 0 < added <= brought:
        failures.append(f"solute added {added} umol with {brought} umol in the rain")
    dry = [row for row in rows if row["time"] > 5]
    if not dry or not all(b["Water"] < a["Water"] for a, b in zip(dry, dry[1:])):
        failures.append("the column does not dry after the rain")
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
