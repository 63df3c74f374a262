"""Runs the routine-based soil column (models/zududer-column.xml) through the program: its text
outputs hold a balance at every print time that closes, the water the column gains while it
rains is no more than the rain that fell, the nitrate tables below "soil" get a row at every
print time that agrees with the column's closed form, and a run ended by an error or by SIGTERM
leaves every output file closed on a complete line."""

import os
import pathlib
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

HERE = pathlib.Path(__file__).resolve().parent
MODELS = HERE.parent.parent / "models"
MODEL = MODELS / "zududer-column.xml"
PROGRAM = os.environ.get("OSTREL_PROGRAM", str(HERE.parent.parent / "build" / "simulate"))

RAIN = 1.0  # cm/day until day 5, as in the model
SURFACE = 9.0  # cm2: 4 x 4 nodes 1 cm apart
DEPTH = 31.0  # cm of soil: nodes from 0 to -31 cm
# Van Genuchten water content at the starting head of -100 cm (alpha 0.01/cm, n 2, m 1/2).
THETA_START = 0.05 + (0.4 - 0.05) * (1 + (0.01 * 100) ** 2) ** -0.5
NITRATE_START = 0.1  # umol/ml
SOIL_TABLES = ["D90", "numberOfNonRootedFEMNodes", "soluteInNonRootedFEMNodes", "leachingRisk"]
TEXT_FILES = ["Run_Inf.out", "v_Mean.out", "A_Level.out", "h_Mean.out", "Cum_Q.out",
              "Balance.out", "Solute.out", "aConc.out"]


def balance_records(text):
    """[(time, {label: value})] of Balance.out."""
    out = []
    for line in text.splitlines():
        words = line.split()
        if len(words) == 2 and words[1] == "1":
            out.append((float(words[0]), {}))
        elif out and "[" in line:
            label = line.split("[")[0].strip()
            value = line.split("]", 1)[1].split()[0]
            if value != "=":
                out[-1][1][label] = float(value)
    return out


def variant(folder, replace):
    """The model with some text replaced, in the folder (includes are found from there)."""
    templates = os.path.relpath(MODELS / "templates", folder)
    text = MODEL.read_text().replace('fileName="templates/', f'fileName="{templates}/')
    for old, new in replace:
        assert old in text, old
        text = text.replace(old, new)
    path = pathlib.Path(folder) / "variant.xml"
    path.write_text(text)
    return path


def soil_tables(dump):
    """{name: {time: value}} of the soil's nitrate tables in a model dump."""
    out = {}
    for element in ElementTree.parse(dump).getroot().iter("OstrelTable"):
        name = element.get("name_column2")
        if name in SOIL_TABLES:
            numbers = [float(v) for v in element.text.split()]
            out[name] = dict(zip(numbers[0::2], numbers[1::2]))
    return out


def check_soil_tables(tables, times, failures):
    """The column has no roots: every tetrahedron is free of a root sink, and at the start all
    the nitrate, uniform in water and soil, is dissolved in them."""
    if sorted(tables) != sorted(SOIL_TABLES) or any(sorted(t) != times for t in tables.values()):
        failures.append(f"soil tables {sorted(tables)} without a row at each of {times}")
        return
    if any(v != 1 for v in tables["numberOfNonRootedFEMNodes"].values()):
        failures.append("a column without roots has rooted tetrahedra")
    solute = tables["soluteInNonRootedFEMNodes"][0]
    expected = SURFACE * DEPTH * THETA_START * NITRATE_START
    if abs(solute - expected) > 1e-3 * expected:
        failures.append(f"nitrate at the start {solute} umol, not {expected}")
    # 90 % of a uniform column lies above 0.9 x 31 = 27.9 cm: in the cell from 27 to 28 cm.
    if not -28 <= tables["D90"][0] <= -27:
        failures.append(f"D90 at the start {tables['D90'][0]}")
    # The rain brings ten times the soil's concentration into the top: D90 rises.
    if not tables["D90"][5] > tables["D90"][0]:
        failures.append(f"D90 {tables['D90'][5]} after the rain, {tables['D90'][0]} before")
    # Weighted by depth, the uniform nitrate's mean depth is half the column's, 15.5 cm, give or
    # take the 1 cm over which each tetrahedron counts at one corner.
    depth = tables["leachingRisk"][0] / solute
    if not 14.5 <= depth <= 16.5:
        failures.append(f"mean depth of the nitrate {depth} cm")


def complete_files(folder, failures, what):
    for name in TEXT_FILES:
        path = pathlib.Path(folder) / name
        if not path.exists() or not path.read_bytes().endswith(b"\n"):
            failures.append(f"{what}: {name} missing or cut in a line")
    pvd = pathlib.Path(folder) / "fem.pvd"
    if not pvd.exists() or not pvd.read_text().rstrip().endswith("</VTKFile>"):
        failures.append(f"{what}: fem.pvd not closed")


def whole_run(failures):
    with tempfile.TemporaryDirectory(prefix="ostrel-zududer-") as folder:
        # The model with a dump at its end, for the soil's tables.
        model = variant(folder, [('<OstrelBase name="table">',
                                  '<OstrelBase name="modelDump"><OstrelConstant name="startTime" '
                                  'unit="day">10</OstrelConstant></OstrelBase>'
                                  '<OstrelBase name="table">')])
        done = subprocess.run([PROGRAM, str(model)], cwd=folder, capture_output=True, text=True,
                              timeout=300)
        if done.returncode != 0:
            failures.append("simulate: " + done.stdout[-2000:] + done.stderr[-2000:])
            return
        records = balance_records((pathlib.Path(folder) / "Balance.out").read_text())
        times = [t for t, _ in records]
        if times != [float(d) for d in range(11)]:
            failures.append(f"Balance.out print times {times}")
        for t, r in records[1:]:
            if abs(r.get("WatBalR", 1e9)) > 2.0:
                failures.append(f"water balance at {t}: {r.get('WatBalR')} %")
        water = {t: r["Water"] for t, r in records}
        gained = water[5.0] - water[0.0]
        if not 0 < gained <= RAIN * 5 * SURFACE * 1.01:
            failures.append(f"water gained in the rain {gained}, rain {RAIN * 5 * SURFACE}")
        complete_files(folder, failures, "whole run")
        if "No table for" in (pathlib.Path(folder) / "warnings.txt").read_text():
            failures.append("the soil's nitrate tables are missing")
        check_soil_tables(soil_tables(pathlib.Path(folder) / "modelDump10.xml"),
                          [float(d) for d in range(11)], failures)


def stopped_run(failures):
    with tempfile.TemporaryDirectory(prefix="ostrel-zududer-") as folder:
        model = variant(folder, [('<OstrelConstant name="endTime" unit="day">10<',
                                  '<OstrelConstant name="endTime" unit="day">100000<')])
        run = subprocess.Popen([PROGRAM, str(model)], cwd=folder, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        # Wait until the soil has printed a few times, then stop it mid-run.
        balance = pathlib.Path(folder) / "Balance.out"
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and (
                not balance.exists() or balance.read_bytes().count(b"WatBalR") < 3):
            time.sleep(0.05)
        run.send_signal(signal.SIGTERM)
        code = run.wait(timeout=60)
        if code == 0:
            failures.append("SIGTERM: exit code 0")
        complete_files(folder, failures, "SIGTERM")


def failed_run(failures):
    with tempfile.TemporaryDirectory(prefix="ostrel-zududer-") as folder:
        # Rain too heavy to be a number of the water flow on day 2: the solver fails.
        model = variant(folder, [("\t\t\t\t0 1\n\t\t\t\t5 0\n",
                                  "\t\t\t\t0 1\n\t\t\t\t2 1e308\n\t\t\t\t5 0\n")])
        done = subprocess.run([PROGRAM, str(model)], cwd=folder, capture_output=True, text=True,
                              timeout=300)
        if done.returncode != 1 or "FAIL" not in done.stdout + done.stderr:
            failures.append(f"error run: exit code {done.returncode}")
        complete_files(folder, failures, "error run")


def main():
    failures = []
    whole_run(failures)
    stopped_run(failures)
    failed_run(failures)
    for f in failures:
        print("FAILED:", f)
    print(f"{3 - min(3, len(failures))} passed, {min(3, len(failures))} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
