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

import SoilTables

HERE = pathlib.Path(__file__).resolve().parent
MODELS = HERE.parent.parent / "models"
MODEL = MODELS / "zududer-column.xml"
PROGRAM = os.environ.get("OSTREL_PROGRAM", str(HERE.parent.parent / "build" / "simulate"))

RAIN = 1.0  # cm/day until day 5, as in the model
SURFACE = 9.0  # cm2: 4 x 4 nodes 1 cm apart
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
        SoilTables.check(SoilTables.read(pathlib.Path(folder) / "modelDump10.xml"),
                         [float(d) for d in range(11)], SURFACE, failures)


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
