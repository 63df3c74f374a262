"""Runs each model file of the tutorial (docs/tutorial/) and checks that it ends with exit 0,
that it warns of nothing beyond the notes the tutorial names for that step, and the one figure
per step that docs/tutorial.md states, computed here from the parameters in the file or taken
from an output that the program computes another way."""

import math
import os
import pathlib
import subprocess
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
TUTORIAL = HERE.parent.parent / "docs" / "tutorial"
PROGRAM = os.environ.get("OSTREL_PROGRAM", str(HERE.parent.parent / "build" / "simulate"))

# The messages that the root hydraulic network, the soil model and the flagship's plant always
# give (docs/tutorial.md, steps 4 and 5, says what each means). Any other warning fails.
NETWORK_NOTES = ("using same matrix", "WaterUptakeDoussanModel: Ignoring node with name growthpoint")
COUPLED_NOTES = NETWORK_NOTES + (
    "Betdis_C:: not setting sink at time t=0", "Database::storePosition: registering element",
    "RootDataPoints: refusing to create points",
    "RootSegmentLength: length based on estimated code", "SetAtmQuorvel: using interception",
    "set_atmosphere: using")


def run(name, folder):
    done = subprocess.run([PROGRAM, str(TUTORIAL / name)], cwd=folder, capture_output=True,
                          text=True, timeout=300)
    if done.returncode != 0:
        raise AssertionError(f"{name}: exit {done.returncode}\n{done.stdout[-2000:]}"
                             f"{done.stderr[-2000:]}")
    return pathlib.Path(folder)


def warnings(folder):
    """The messages of warnings.txt (without their counts); none when the file is missing."""
    path = folder / "warnings.txt"
    if not path.exists():
        return []
    lines = path.read_text().splitlines()
    return [line.rsplit("\t", 1)[0] for line in lines
            if line.strip() and line.strip() not in ("THE MODEL PUT OUT WARNINGS:",
                                                     "END OF WARNINGS")]


def table(folder):
    """{(name, path): {day: (value, rate)}} from tabled_output.tab."""
    rows = {}
    for line in (folder / "tabled_output.tab").read_text().splitlines()[1:]:
        words = line.split("\t")
        if len(words) < 6:
            continue
        rate = float("nan") if words[3] == "NA" else float(words[3])
        key = (words[0].strip().strip('"'), words[5].strip().strip('"'))
        rows.setdefault(key, {})[round(float(words[1]), 3)] = (float(words[2]), rate)
    return rows


def last_numbers(text, columns):
    """The numbers of the last line of a soil output file that holds that many or more."""
    found = None
    for line in text.splitlines():
        try:
            numbers = [float(w.replace("D", "E")) for w in line.split()]
        except ValueError:
            continue
        if len(numbers) >= columns:
            found = numbers
    return found


class Tutorial(unittest.TestCase):
    def step(self, name, allowed=()):
        self.folder = tempfile.TemporaryDirectory(prefix="ostrel-tutorial-")
        self.addCleanup(self.folder.cleanup)
        out = run(name, self.folder.name)
        unexpected = [w for w in warnings(out) if not (allowed and w.startswith(allowed))]
        self.assertEqual(unexpected, [], f"{name} warned")
        return out

    def test_1_one_root_grows_at_its_rate(self):
        rows = table(self.step("01-one-root.xml"))
        # 2 cm/day for 10 days, 0.1 cm thick: 20 cm and pi/4 d^2 L of volume.
        self.assertAlmostEqual(rows[("rootLength", "//plant")][10][0], 20.0, delta=1e-3)
        self.assertAlmostEqual(rows[("rootVolume", "//plant")][10][0],
                               math.pi / 4 * 0.1**2 * 20, delta=1e-5)

    def test_2_laterals_add_their_closed_form_length(self):
        out = self.step("02-branching.xml")
        rows = table(out)
        # Laterals at s = 1, 2, ... cm form when the tip (2 cm/day) is 2 cm beyond them, at
        # t = (s + 2) / 2, and then grow 1 cm/day.
        t = 10
        laterals = sum(t - (s + 2) / 2 for s in range(1, 100) if (s + 2) / 2 <= t)
        self.assertAlmostEqual(laterals + 2 * t, 96.5)
        self.assertAlmostEqual(rows[("rootLength", "//plant")][t][0], 2 * t + laterals,
                               delta=1e-3)
        self.assertTrue((out / "roots010.000.vtu").exists())

    def test_2_a_finer_spatial_integration_length_keeps_the_lengths(self):
        # Nodes closer together change where the root is sampled, not how long it grows: the
        # laterals' closed form holds as in step 2 (nodes fall on the tip's steps, so a fine
        # length does not make a root hold more of them).
        with tempfile.TemporaryDirectory(prefix="ostrel-tutorial-") as scratch:
            root = pathlib.Path(scratch)
            (root / "docs" / "tutorial").mkdir(parents=True)
            (root / "models").symlink_to(HERE.parent.parent / "models")
            text = (TUTORIAL / "02-branching.xml").read_text()
            setting = 'name="defaultSpatialIntegrationLength" unit="cm">1<'
            self.assertIn(setting, text)
            model = root / "docs" / "tutorial" / "02-fine.xml"
            model.write_text(text.replace(setting, setting.replace(">1<", ">1e-4<")))
            out = root / "run"
            out.mkdir()
            done = subprocess.run([PROGRAM, str(model)], cwd=out, capture_output=True, text=True,
                                  timeout=300)
            self.assertEqual(done.returncode, 0, done.stdout[-2000:])
            length = table(out)[("rootLength", "//plant")]
            for t in (5, 10):
                laterals = sum(t - (s + 2) / 2 for s in range(1, 100) if (s + 2) / 2 <= t)
                self.assertAlmostEqual(length[t][0], 2 * t + laterals, delta=1e-3)

    def test_3_the_seed_empties_exponentially(self):
        rows = table(self.step("03-carbon.xml"))
        # seedSize 0.4 g spent at 0.15 of what is left per day: 0.4 exp(-0.15 t).
        seed = rows[("reserves", "//bean")]
        for t in (5, 10, 20):
            self.assertAlmostEqual(seed[t][0], 0.4 * math.exp(-0.15 * t), delta=1e-5)
        # The budget closes (the program also warns when it does not).
        income = rows[("plantCarbonIncome", "//bean")][20][0]
        self.assertLess(abs(rows[("plantCarbonBalance", "//bean")][20][0]), 5e-3 * income)

    def test_4_roots_take_up_what_the_shoot_transpires(self):
        rows = table(self.step("04-water.xml", NETWORK_NOTES))
        # The segments' uptakes, added up, against the shoot's transpiration rate.
        segments = rows[("rootWaterUptakeRate", "//plants/maize")][10][0]
        shoot = rows[("actualTranspiration", "//plants/maize/plantPosition/shoot")][10]
        self.assertGreater(segments, 1)
        self.assertAlmostEqual(segments, shoot[1], delta=1e-4 * segments)

    def test_5_the_soil_loses_what_the_roots_take(self):
        out = self.step("05-nitrate-soil.xml", COUPLED_NOTES)
        rows = table(out)
        water_roots = rows[("rootWaterUptake", "//plants/maize")][10][0]
        # The seed's 350 umol count as the plant's but do not come from the soil.
        nitrate_roots = rows[("plantNutrientUptake", "//plants/maize/nitrate")][10][0] - 350
        water_soil = last_numbers((out / "Cum_Q.out").read_text(), 7)[4]  # CumQR, cm3
        nitrate_soil = last_numbers((out / "Solute.out").read_text(), 4)[3]  # CumChR, umol
        # The soil's files print three digits.
        for roots, soil in ((water_roots, water_soil), (nitrate_roots, nitrate_soil)):
            self.assertGreater(soil, 0)
            self.assertAlmostEqual(roots, soil, delta=0.006 * soil)


if __name__ == "__main__":
    unittest.main()
