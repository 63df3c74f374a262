"""Runs `simulate` on the shipped bean-carbon model and checks its carbon budget by
conservation: every gram of carbon the plant gets is found in its dry matter, its respiration
or its store; the roots hold exactly the carbon they were given; the seed is spent at its
release rate; and less light, through a carbon-limited root growth, gives fewer roots."""

import math
import os
import pathlib
import re
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

HERE = pathlib.Path(__file__).resolve().parent
MODELS = HERE.parent.parent / "models"
PROGRAM = os.environ.get("OSTREL_PROGRAM", str(HERE.parent.parent / "build" / "simulate"))

# Long enough for the seed to run short and carbon to limit the roots; shorter than the
# shipped 30 days so that the sanitizer builds stay quick.
END = 20


def parameter(file, name):
    """A number of the model's own parameter files, read independently of the program."""
    root = ElementTree.parse(MODELS / file).getroot()
    return float(next(e for e in root.iter() if e.get("name") == name).text)


def run(extra=""):
    """bean-carbon.xml with its includes pointed at models/ and `extra` directives added,
    run in a fresh folder; returns ({name: {day: (value, rate)}} of the plant, warnings)."""
    folder = tempfile.TemporaryDirectory(prefix="ostrel-carbon-")
    with folder:
        relative = os.path.relpath(MODELS, folder.name)
        text = (MODELS / "bean-carbon.xml").read_text()
        text = re.sub(r'fileName="', f'fileName="{relative}/', text)
        shorter = ('<OstrelDirective path="/simulationControls/outputParameters/table">'
                   f'<OstrelConstant name="endTime" unit="day">{END}</OstrelConstant>'
                   '</OstrelDirective>')
        text = text.replace("</SimulationModel>", shorter + extra + "</SimulationModel>")
        model = pathlib.Path(folder.name) / "model.xml"
        model.write_text(text)
        done = subprocess.run([PROGRAM, str(model)], cwd=folder.name, capture_output=True,
                              text=True, timeout=600)
        if done.returncode != 0:
            raise AssertionError("simulate failed:\n" + done.stdout + done.stderr)
        rows = {}
        lines = (pathlib.Path(folder.name) / "tabled_output.tab").read_text().splitlines()
        for line in lines[1:]:
            if not line.strip():
                continue
            name, time, value, rate, _unit, path = line.split("\t")
            if path.strip('"') in ("//bean", "//bean/plantPosition/shoot"):
                rows.setdefault(name.strip().strip('"'), {})[round(float(time), 3)] = (
                    float(value), rate)
        warnings_file = pathlib.Path(folder.name) / "warnings.txt"
        warnings = warnings_file.read_text() if warnings_file.exists() else ""
        return rows, warnings


def value(rows, name, t):
    return rows[name][t][0]


class BeanCarbon(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.ratio = parameter("plants/bean-carbon.xml", "CtoDryWeightRatio")
        cls.bright, cls.bright_warnings = run()
        dim = ('<OstrelDirective path="/environment/atmosphere/irradiation">'
               '<OstrelConstant name="multiplier">0.5</OstrelConstant></OstrelDirective>')
        cls.dim, cls.dim_warnings = run(dim)

    def test_income_is_found_in_growth_respiration_and_store(self):
        for label, rows in (("bright", self.bright), ("dim", self.dim)):
            for t in range(1, END + 1):
                income = value(rows, "plantCarbonIncome", t)
                growth = value(rows, "plantDryWeight", t) * self.ratio
                spent = value(rows, "plantRespiration", t)
                stored = value(rows, "carbonReserves", t)
                self.assertAlmostEqual(growth + spent + stored, income, delta=0.005 * income,
                                       msg=f"{label}, day {t}")
                # What was available for growth was handed out in full, and the roots hold
                # exactly the carbon they were given.
                available = value(rows, "carbonAvailableForGrowth", t)
                allocated = (value(rows, "carbonAllocation2Roots", t) +
                             value(rows, "carbonAllocation2Shoot", t))
                self.assertAlmostEqual(allocated, available, delta=0.005 * income)
                self.assertAlmostEqual(value(rows, "rootDryWeight", t) * self.ratio,
                                       value(rows, "carbonAllocation2Roots", t),
                                       delta=0.005 * income, msg=f"{label}, day {t}")
            self.assertGreater(value(rows, "plantRespiration", END), 0)

    def test_the_balance_check_is_silent(self):
        self.assertNotIn("PlantCarbonBalance", self.bright_warnings)
        self.assertNotIn("PlantCarbonBalance", self.dim_warnings)

    def test_the_plant_lives_on_its_seed_then_on_its_leaves(self):
        size = parameter("plants/bean-carbon.xml", "seedSize")
        rate = parameter("plants/bean-carbon.xml", "reserveAllocationRate")
        for t in range(0, END + 1):
            self.assertAlmostEqual(value(self.bright, "reserves", t), size * math.exp(-rate * t),
                                   delta=0.01 * size, msg=f"day {t}")
        # On the first day the seed gives nearly all the carbon, on the last day the leaves.
        def day(t):
            seed = (value(self.bright, "reserves", t - 1) - value(self.bright, "reserves", t))
            leaves = (value(self.bright, "photosynthesis", t) -
                      value(self.bright, "photosynthesis", t - 1))
            return seed * self.ratio, leaves
        seed, leaves = day(1)
        self.assertGreater(seed, 20 * leaves)
        seed, leaves = day(END)
        self.assertGreater(leaves, 2 * seed)

    def test_half_the_light_gives_fewer_roots(self):
        # Carbon does limit the roots in bright light too...
        factors = [value(self.bright, "rootGrowthScalingFactor", t) for t in range(END + 1)]
        self.assertLess(min(factors), 0.95)
        # ...and in dim light the roots get less of it and grow less.
        self.assertLess(value(self.dim, "rootLength", END),
                        0.9 * value(self.bright, "rootLength", END))
        self.assertLess(value(self.dim, "rootDryWeight", END),
                        0.9 * value(self.bright, "rootDryWeight", END))
        self.assertLess(value(self.dim, "photosynthesis", END),
                        value(self.bright, "photosynthesis", END))


if __name__ == "__main__":
    unittest.main(verbosity=2)
