#!/usr/bin/python3
"""Runs the program on small models whose answers are known, prints the measured errors that
docs/verification.md quotes, and draws its plots into docs/images/.

    scripts/verify.py [path/to/simulate]      (default: build/simulate)

Needs Debian's Python with Matplotlib (scripts/install-packages.sh plots). Takes about half a
minute."""

import importlib.util
import math
import pathlib
import subprocess
import sys
import tempfile

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parent.parent
PROGRAM = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build" / "simulate").resolve()
IMAGES = ROOT / "docs" / "images"
TUTORIAL = ROOT / "docs" / "tutorial"
MODELS = ROOT / "models"


def load_test_module(name):
    """A whole-program test of tests/models/, for its readers of the soil's files."""
    found = importlib.util.spec_from_file_location(name, ROOT / "tests" / "models" / f"{name}.py")
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


TUTORIAL_TEST = load_test_module("TutorialTest")
SOILS_TEST = load_test_module("SoilModelsAgreeTest")


def run(model, folder):
    """Runs `model` (a path) in `folder`; returns the folder as a path."""
    done = subprocess.run([str(PROGRAM), str(model)], cwd=folder, capture_output=True, text=True,
                          timeout=600)
    if done.returncode != 0:
        raise SystemExit(f"{model} failed:\n{done.stdout[-2000:]}\n{done.stderr[-2000:]}")
    return pathlib.Path(folder)


def run_text(text, folder, name="model.xml"):
    path = pathlib.Path(folder) / name
    path.write_text(text)
    return run(path, folder)


def save_figure(name, figure=None):
    """Lays out the figure (the current one unless given), writes it to docs/images/ and closes
    it."""
    figure = figure or plt.gcf()
    figure.tight_layout()
    figure.savefig(IMAGES / name, dpi=100)
    plt.close(figure)


def report(what, value):
    print(f"{what}: {value}")


# --- Integration methods on the seed's decay, y' = -y/2 ------------------------------------

SEED_MODEL = """<?xml version="1.0" encoding="UTF-8"?>
<SimulationModel>
  <OstrelBase name="rootTypeParameters"><OstrelBase name="p"><OstrelBase name="shoot"/>
    <OstrelBase name="resources">
      <OstrelConstant name="seedSize" unit="g">1</OstrelConstant>
      <OstrelConstant name="reserveAllocationRate" unit="1/day">0.5</OstrelConstant>
    </OstrelBase></OstrelBase></OstrelBase>
  <OstrelBase name="simulationControls">
    <OstrelBase name="integrationParameters"/>
    <OstrelBase name="outputParameters">
      <OstrelBase name="defaults">
        <OstrelConstant name="startTime" unit="day">0</OstrelConstant>
        <OstrelConstant name="endTime" unit="day">2</OstrelConstant>
        <OstrelConstant name="timeInterval" unit="day">0.5</OstrelConstant>
      </OstrelBase>
      <OstrelBase name="table">
        <OstrelConstant name="requestedVariables" type="string">reserves</OstrelConstant>
        <OstrelConstant name="searchingDepth" type="integer">2</OstrelConstant>
      </OstrelBase>
    </OstrelBase>
  </OstrelBase>
  <OstrelBase name="plant">
    <OstrelConstant name="plantType" type="string">p</OstrelConstant>
    <OstrelConstant name="plantingTime" unit="day">0</OstrelConstant>
    <OstrelVariable name="reserves" unit="g" function="reserves" integrationFunction="METHOD"
      minTimeStep="DT" maxTimeStep="DT" preferedTimeStep="DT"/>
  </OstrelBase>
</SimulationModel>
"""
METHODS = ("ForwardEuler", "BackwardEuler", "explicitConvergence", "Heuns", "RungeKutta4")
STEPS = (0.4, 0.2, 0.1, 0.05)


def integration_orders():
    exact = math.exp(-1)  # y(2) for y(0) = 1
    errors = {}
    for method in METHODS:
        for dt in STEPS:
            with tempfile.TemporaryDirectory() as folder:
                text = SEED_MODEL.replace("METHOD", method).replace("DT", str(dt))
                rows = TUTORIAL_TEST.table(run_text(text, folder))
                errors[method, dt] = abs(rows[("reserves", "//plant")][2][0] - exact)
    plt.figure(figsize=(6, 4.5))
    for method in METHODS:
        e = [errors[method, dt] for dt in STEPS]
        # The order from the two largest steps: the smallest errors of the third-order method
        # come near the table's eight decimals.
        order = math.log2(e[1] / e[2])
        report(f"{method}: error at t = 2 for dt = 0.1 / 0.05", f"{e[2]:.3g} / {e[3]:.3g}, "
               f"order {order:.2f}")
        plt.loglog(STEPS, e, "o-", label=f"{method} (order {order:.2f})")
    plt.xlabel("time step (day)")
    plt.ylabel("|y(2) - exp(-1)|")
    plt.title("Seed decay y' = -y/2 through the program")
    plt.legend(fontsize=8)
    plt.grid(True, which="both", alpha=0.3)
    save_figure("verification-integration-orders.png")


# --- Straight and branching roots ------------------------------------------------------------

def branched_length(t):
    """The primary root's 2 t cm and, from the lateral at s cm, which starts when the tip is
    2 cm beyond it ((s + 2) / 2 days) and grows 1 cm a day, t - (s + 2) / 2 cm."""
    return 2 * t + sum(t - (s + 2) / 2 for s in range(1, 100) if (s + 2) / 2 <= t)


def root_lengths():
    with tempfile.TemporaryDirectory() as folder:
        rows = TUTORIAL_TEST.table(run(TUTORIAL / "01-one-root.xml", folder))
        worst = 0.0
        for t in range(11):
            length = 2 * t
            expected = {"rootLength": length, "rootSurfaceArea": math.pi * 0.1 * length,
                        "rootVolume": math.pi / 4 * 0.01 * length,
                        "rootDryWeight": 0.1 * math.pi / 4 * 0.01 * length}
            for name, value in expected.items():
                worst = max(worst, abs(rows[(name, "//plant")][t][0] - value))
        report("one root: worst absolute error of length, surface, volume, dry weight", f"{worst:.2g}")
    with tempfile.TemporaryDirectory() as folder:
        rows = TUTORIAL_TEST.table(run(TUTORIAL / "02-branching.xml", folder))
        days = list(range(11))
        expected = [branched_length(t) for t in days]
        got = [rows[("rootLength", "//plant")][t][0] for t in days]
        worst = max(abs(a - b) for a, b in zip(got, expected))
        report("branching root: worst error of the total length over 10 days (cm)", f"{worst:.2g}")
    plt.figure(figsize=(6, 4))
    fine = [i / 20 for i in range(201)]
    closed = [branched_length(t) for t in fine]
    plt.plot(fine, closed, "-", label="closed form")
    plt.plot(days, got, "o", label="simulate")
    plt.xlabel("day")
    plt.ylabel("root length (cm)")
    plt.title("Primary root at 2 cm/day with laterals every cm")
    plt.legend()
    save_figure("verification-branching-length.png")


# --- Carbon ------------------------------------------------------------------------------

def carbon():
    with tempfile.TemporaryDirectory() as folder:
        rows = TUTORIAL_TEST.table(run(TUTORIAL / "03-carbon.xml", folder))
    days = list(range(21))
    seed = [rows[("reserves", "//bean")][t][0] for t in days]
    worst_seed = max(abs(s - 0.4 * math.exp(-0.15 * t)) / (0.4 * math.exp(-0.15 * t))
                     for t, s in zip(days, seed))
    report("seed 0.4 exp(-0.15 t): worst relative error over 20 days", f"{worst_seed:.2g}")
    terms = {name: [rows[(name, "//bean")][t][0] for t in days]
             for name in ("plantCarbonIncome", "plantRespiration", "carbonReserves",
                          "plantDryWeight")}
    worst = 0.0
    for i, t in enumerate(days[1:], 1):
        spent = 0.45 * terms["plantDryWeight"][i] + terms["plantRespiration"][i] + \
            terms["carbonReserves"][i]
        worst = max(worst, abs(terms["plantCarbonIncome"][i] - spent) / terms["plantCarbonIncome"][i])
    report("carbon: income against 0.45 dry matter + respiration + store, worst relative",
           f"{100 * worst:.3f} %")
    fig, (left, right) = plt.subplots(1, 2, figsize=(10, 4))
    fine = [i / 10 for i in range(201)]
    left.plot(fine, [0.4 * math.exp(-0.15 * t) for t in fine], "-", label="0.4 exp(-0.15 t)")
    left.plot(days, seed, "o", label="simulate")
    left.set_xlabel("day")
    left.set_ylabel("seed reserves (g)")
    left.legend()
    right.plot(days, terms["plantCarbonIncome"], "k-", lw=2, label="income")
    stacked = [0.45 * d for d in terms["plantDryWeight"]]
    right.plot(days, stacked, label="0.45 x dry matter")
    stacked = [a + b for a, b in zip(stacked, terms["plantRespiration"])]
    right.plot(days, stacked, label="+ respiration")
    stacked = [a + b for a, b in zip(stacked, terms["carbonReserves"])]
    right.plot(days, stacked, "--", label="+ store")
    right.set_xlabel("day")
    right.set_ylabel("carbon since sowing (g C)")
    right.legend(fontsize=8)
    fig.suptitle("The bean of the tutorial's third step")
    save_figure("verification-carbon.png", fig)


# --- Soil ---------------------------------------------------------------------------------

def balance_errors(text):
    out = {"WatBalR": [], "CncBalR": []}
    for line in text.splitlines():
        label = line.split("[")[0].strip()
        if label in out:
            out[label].append(float(line.split("]", 1)[1].strip().lstrip("=").split("=")[0].split()[0]))
    return out


def soils():
    with tempfile.TemporaryDirectory() as classes, tempfile.TemporaryDirectory() as routines:
        a_dir = run(MODELS / "soil-column.xml", classes)
        b_dir = run(MODELS / "zududer-column.xml", routines)
        for name, folder in (("class-based", a_dir), ("routine-based", b_dir)):
            errors = balance_errors((folder / "Balance.out").read_text())
            report(f"soil column, {name}: worst water / solute balance error",
                   f"{max(map(abs, errors['WatBalR'][1:])):.3g} % / "
                   f"{max(map(abs, errors['CncBalR'][1:])):.3g} %")
        a = SOILS_TEST.mean_water_content((a_dir / "Balance.out").read_text())
        b = SOILS_TEST.mean_water_content((b_dir / "Balance.out").read_text())
        common = sorted(set(a) & set(b))
        report("two soil models: worst difference of the column's mean water content",
               f"{max(abs(a[t] - b[t]) for t in common):.2g}")
        worst_layer = 0.0
        profiles = {}
        for day in range(11):
            name = f"fem{day:03d}.000.vtu"
            if not ((a_dir / name).exists() and (b_dir / name).exists()):
                continue
            la = SOILS_TEST.layer_means(a_dir / name, "theta")
            lb = SOILS_TEST.layer_means(b_dir / name, "theta")
            worst_layer = max(worst_layer, max(abs(la[h] - lb[h]) for h in la))
            profiles[day] = (la, lb)
        report("two soil models: worst difference of a layer's mean water content",
               f"{worst_layer:.2g}")
    fig, (left, right) = plt.subplots(1, 2, figsize=(10, 4.5))
    left.plot(common, [a[t] for t in common], "-", label="class-based")
    left.plot(common, [b[t] for t in common], "o", label="routine-based")
    left.set_xlabel("day")
    left.set_ylabel("mean water content (cm3/cm3)")
    left.legend()
    for day in sorted(profiles)[::3]:
        la, lb = profiles[day]
        heights = sorted(la)
        line, = right.plot([la[h] for h in heights], heights, "-", label=f"day {day}")
        right.plot([lb[h] for h in heights], heights, "o", color=line.get_color())
    right.set_xlabel("water content (cm3/cm3); line: class-based, dots: routine-based")
    right.set_ylabel("height (cm)")
    right.legend(fontsize=8)
    fig.suptitle("One soil column under both soil models")
    save_figure("verification-soil-models.png", fig)


def coupled():
    with tempfile.TemporaryDirectory() as folder:
        out = run(TUTORIAL / "05-nitrate-soil.xml", folder)
        rows = TUTORIAL_TEST.table(out)
        water_roots = rows[("rootWaterUptake", "//plants/maize")][10][0]
        nitrate_roots = rows[("plantNutrientUptake", "//plants/maize/nitrate")][10][0] - 350
        water_soil = TUTORIAL_TEST.last_numbers((out / "Cum_Q.out").read_text(), 7)[4]
        nitrate_soil = TUTORIAL_TEST.last_numbers((out / "Solute.out").read_text(), 4)[3]
    report("coupled maize, day 10: water taken by the roots / lost by the soil (cm3)",
           f"{water_roots:.4g} / {water_soil:.4g}")
    report("coupled maize, day 10: nitrate taken by the roots / lost by the soil (umol)",
           f"{nitrate_roots:.4g} / {nitrate_soil:.4g}")


def coupled_grids():
    """The coupled maize's balances at day 10 on three soil grids (cm between nodes)."""
    text = (TUTORIAL / "05-nitrate-soil.xml").read_text()
    for resolution in ("10 10 10", "5 4 5", "2.5 2 2.5"):
        with tempfile.TemporaryDirectory() as folder:
            # Two folders down, so that the includes' "../../models" find the models.
            model = pathlib.Path(folder) / "a" / "b" / "grid.xml"
            model.parent.mkdir(parents=True)
            (pathlib.Path(folder) / "models").symlink_to(MODELS)
            model.write_text(text.replace('type="Coordinate">5 4 5<',
                                          f'type="Coordinate">{resolution}<'))
            errors = balance_errors((run(model, folder) / "Balance.out").read_text())
        report(f"coupled maize on a grid of {resolution} cm: water / nitrate balance at day 10",
               f"{errors['WatBalR'][-1]:.3g} % / {errors['CncBalR'][-1]:.3g} %")


def main():
    IMAGES.mkdir(exist_ok=True)
    integration_orders()
    root_lengths()
    carbon()
    soils()
    coupled()
    coupled_grids()


if __name__ == "__main__":
    main()
