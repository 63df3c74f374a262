"""Runs the same soil column under both soil models (models/soil-column.xml with "Vuzi3z" and
models/zududer-column.xml with "Zududer") and compares what they store: the column's mean water
content at every balance record, and the layer means of the water content in the field files of
each day.

The two files differ only in the soil model. The models share their numerical kernels but not
their grids or their clocks, and these differences bound how far they may drift apart:
- grid margin: the class-based grid reaches 1 cm beyond the box on every horizontal side (5 x 5
  nodes), the routine layer's half a step (4 x 4). The column is uniform across, so the flow is
  vertical and per-volume quantities do not see the width; the comparison is per volume.
- parity and corner weights of the tetrahedra: they change how a cell's mass and conductance are
  shared among its corners, a difference of second order in the 1 cm spacing.
- solver: both solve to 1e-6 or tighter, far below the tolerances here.
- step lengths: the class-based model takes one step per request, the routine layer steps to the
  wall time under its own Courant limit. The water content then differs by the time-stepping
  error, largest where it changes fastest: just after the rain stops, when the surface dries.
- print precision: the routine layer prints stored water to three significant digits, 0.05 cm3
  in 279 cm3, so 2e-4 in the mean water content.
Hence 5e-4 for the column's mean (print precision plus stepping) and 5e-3 for a layer's mean
(a step's worth of drying at the surface), while the rain raises the water content by about
0.013 and the drainage after it lowers the column's mean by about 0.05.
"""

import collections
import os
import pathlib
import re
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
MODELS = HERE.parent.parent / "models"
PROGRAM = os.environ.get("OSTREL_PROGRAM", str(HERE.parent.parent / "build" / "simulate"))

MEAN_TOLERANCE = 5e-4  # cm3/cm3
LAYER_TOLERANCE = 5e-3  # cm3/cm3


def mean_water_content(text):
    """{time: stored water / volume} of the whole column from Balance.out."""
    out = {}
    time = volume = None
    for line in text.splitlines():
        words = line.split()
        if words and re.fullmatch(r"[0-9.]+", words[0]) and words[1:] in ([], ["1"]):
            time = float(words[0])
        elif words[:1] == ["Volume"]:
            volume = float(words[2])
        elif words[:1] == ["Water"] and time is not None and volume:
            out[round(time, 6)] = float(words[2]) / volume
    return out


def layer_means(path, name):
    """{height: mean of the point array `name` over the nodes at that height} of a field file."""
    text = path.read_text()

    def array(label):
        at = text.index(f'Name="{label}"')
        start = text.index(">", at) + 1
        return [float(v) for v in text[start:text.index("</DataArray>", start)].split()]

    positions, values = array("Position"), array(name)
    layers = collections.defaultdict(list)
    for i, v in enumerate(values):
        layers[round(positions[3 * i + 1], 6)].append(v)
    return {height: sum(v) / len(v) for height, v in layers.items()}


def run(model, folder):
    done = subprocess.run([PROGRAM, str(model)], cwd=folder, capture_output=True, text=True,
                          timeout=300)
    if done.returncode != 0:
        raise SystemExit(f"{model.name} failed:\n{done.stdout}\n{done.stderr}")


def main():
    failures = []
    with tempfile.TemporaryDirectory() as classes, tempfile.TemporaryDirectory() as routines:
        run(MODELS / "soil-column.xml", classes)
        run(MODELS / "zududer-column.xml", routines)
        a = mean_water_content((pathlib.Path(classes) / "Balance.out").read_text())
        b = mean_water_content((pathlib.Path(routines) / "Balance.out").read_text())
        common = sorted(set(a) & set(b))
        if len(common) < 8:
            failures.append(f"only {len(common)} common balance times: {common}")
        for t in common:
            if abs(a[t] - b[t]) > MEAN_TOLERANCE:
                failures.append(f"day {t}: mean water content {a[t]} (Vuzi3z) vs {b[t]} (Zududer)")
        # The rain must have changed something for the comparison to mean anything.
        if common and max(a[t] for t in common) - a[common[0]] < 0.01:
            failures.append("the column's water content hardly changed")

        days = 0
        for day in range(0, 11):
            name = f"fem{day:03d}.000.vtu"
            pa, pb = pathlib.Path(classes) / name, pathlib.Path(routines) / name
            if not (pa.exists() and pb.exists()):
                continue
            days += 1
            la, lb = layer_means(pa, "theta"), layer_means(pb, "theta")
            if set(la) != set(lb):
                failures.append(f"{name}: the layers differ: {sorted(la)} vs {sorted(lb)}")
                continue
            for height in la:
                if abs(la[height] - lb[height]) > LAYER_TOLERANCE:
                    failures.append(f"{name} at {height} cm: water content {la[height]} "
                                    f"(Vuzi3z) vs {lb[height]} (Zududer)")
        if days < 8:
            failures.append(f"only {days} days with field files of both models")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
