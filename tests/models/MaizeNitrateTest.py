"""Runs the flagship models/maize-nitrate.xml, shortened to a few days on its own soil grid,
through the program: what the roots took, by the plant's own totals, equals the soil's cumulative root
sink, for water (Cum_Q.out) and nitrate (Solute.out); the soil's water balance closes within
1 % and its solute balance within 2 % at every print time (Balance.out); and the run warns
neither of drought, nor of root values missing from the root files, nor of soil outputs that
the model does not declare."""

import math
import os
import pathlib
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
MODELS = HERE.parent.parent / "models"
MODEL = MODELS / "maize-nitrate.xml"
PROGRAM = os.environ.get("OSTREL_PROGRAM", str(HERE.parent.parent / "build" / "simulate"))

DAYS = 6
SEED_NITRATE = 350.0  # umol: the seed's "uptake" on the mesocotyl's tip, not drawn from the soil


def shortened(folder):
    """The model, DAYS long and printing daily, in the folder."""
    text = MODEL.read_text()
    relative = os.path.relpath(MODELS, folder)
    for old, new in [('fileName="', f'fileName="{relative}/'),
                     ('<OstrelConstant name="endTime" unit="day">40<',
                      f'<OstrelConstant name="endTime" unit="day">{DAYS}<'),
                     # The soil prints at the field files' times: once a day here.
                     ('<OstrelConstant name="startTime" unit="day">10<',
                      '<OstrelConstant name="startTime" unit="day">1<'),
                     ('<OstrelConstant name="timeInterval" unit="day">10<',
                      '<OstrelConstant name="timeInterval" unit="day">1<')]:
        assert old in text, old
        text = text.replace(old, new)
    path = pathlib.Path(folder) / "short.xml"
    path.write_text(text)
    return path


def table_value(text, name, path_end, time):
    for line in text.splitlines():
        words = line.split("\t")
        if (len(words) > 5 and words[0].strip() == f'"{name}"'
                and words[5].strip().strip('"').endswith(path_end)
                and abs(float(words[1]) - time) < 1e-6):
            return float(words[2])
    raise AssertionError(f"{name} at {time} not in the table")


def last_record(text, columns):
    """The numbers of the last data line of a print-time file with that many columns or more."""
    rows = []
    for line in text.splitlines():
        words = line.split()
        try:
            numbers = [float(w.replace("D", "E")) for w in words]
        except ValueError:
            continue
        if len(numbers) >= columns:
            rows.append(numbers)
    return rows[-1]


def balances(text):
    """[(label, value)] of the balance errors in Balance.out, in order."""
    out = []
    for line in text.splitlines():
        label = line.split("[")[0].strip()
        if label in ("WatBalR", "CncBalR"):
            out.append((label, float(line.split("]", 1)[1].split()[0])))
    return out


def main():
    failures = []
    with tempfile.TemporaryDirectory(prefix="ostrel-flagship-") as folder:
        done = subprocess.run([PROGRAM, str(shortened(folder))], cwd=folder,
                              capture_output=True, text=True, timeout=600)
        if done.returncode != 0:
            print("simulate: " + done.stdout[-2000:] + done.stderr[-2000:])
            return 1
        out = pathlib.Path(folder)
        table = (out / "tabled_output.tab").read_text()
        water_roots = table_value(table, "rootWaterUptake", "plants/maize", DAYS)
        nitrate_roots = table_value(table, "plantNutrientUptake", "maize/nitrate", DAYS) \
            - SEED_NITRATE
        cum_q = last_record((out / "Cum_Q.out").read_text(), 7)
        solute = last_record((out / "Solute.out").read_text(), 4)
        if abs(cum_q[0] - DAYS) > 1e-6 or abs(solute[0] - DAYS) > 1e-6:
            failures.append(f"last print records at {cum_q[0]} and {solute[0]}, not {DAYS}")
        water_soil, nitrate_soil = cum_q[4], solute[3]  # CumQR (cm3), CumChR (umol)
        if water_roots <= 0 or nitrate_roots <= 0:
            failures.append(f"no uptake: water {water_roots}, nitrate {nitrate_roots}")
        # The text files hold three digits: the sums agree within half a unit of the last one
        # and 0.6 % besides.
        for what, roots, soil in [("water", water_roots, water_soil),
                                  ("nitrate", nitrate_roots, nitrate_soil)]:
            digit = 10 ** (math.floor(math.log10(abs(soil))) - 2) if soil else 0
            if abs(roots - soil) > 0.5 * digit + 0.006 * abs(soil) + 1e-9:
                failures.append(f"{what}: roots took {roots}, the soil lost {soil} to them")
        warnings = (out / "warnings.txt").read_text()
        for unwanted in ("ActualTranspiration: simulating drought", "VTU::addData",
                         "Zududer: No table for"):
            if unwanted in warnings:
                failures.append(f"warned: {unwanted}")
        errors = balances((out / "Balance.out").read_text())
        if len(errors) != 2 * DAYS:
            failures.append(f"{len(errors)} balance errors in Balance.out, not {2 * DAYS}")
        for day, (label, value) in enumerate(errors, start=2):
            limit = 1.0 if label == "WatBalR" else 2.0
            if abs(value) > limit:
                failures.append(f"{label} {value} % beyond {limit} % on day {day // 2}")
    for f in failures:
        print("FAILED:", f)
    print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
