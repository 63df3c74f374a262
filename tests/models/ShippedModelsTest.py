"""Every main file in models/ is run by some test here, and bean-roots.xml, which no other test
runs, runs shortened through the program: exit code 0, no warnings, finite values, its root
length profile adds up to the plant's root length, and it makes the basal roots its parameters
ask for."""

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

# Long enough for both whorls of basal roots and the first laterals; the model runs 30 days.
END = 10


class EveryModelIsRun(unittest.TestCase):
    def test_each_main_file_is_named_by_a_test(self):
        tests = "".join(p.read_text() for p in HERE.glob("*Test.py"))
        for model in sorted(MODELS.glob("*.xml")):
            self.assertIn(model.name, tests, "no test runs models/" + model.name)


class BeanRoots(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with tempfile.TemporaryDirectory(prefix="ostrel-bean-roots-") as folder:
            relative = os.path.relpath(MODELS, folder)
            text = (MODELS / "bean-roots.xml").read_text()
            text = text.replace('fileName="', f'fileName="{relative}/')
            text, count = re.subn(r'(name="endTime" unit="day">)30<', rf"\g<1>{END}<", text)
            assert count == 1, "bean-roots.xml: no endTime of 30 days to shorten"
            model = pathlib.Path(folder) / "model.xml"
            model.write_text(text)
            done = subprocess.run([PROGRAM, str(model)], cwd=folder, capture_output=True,
                                  text=True, timeout=600)
            cls.code, cls.output = done.returncode, done.stdout + done.stderr
            cls.rows = {}
            table = pathlib.Path(folder) / "tabled_output.tab"
            lines = table.read_text().splitlines() if table.exists() else []
            for line in lines[1:]:
                name, time, value, _rate, _unit, _path = line.split("\t")
                cls.rows.setdefault(name.strip().strip('"'), {})[round(float(time), 3)] = (
                    float(value))

    def test_the_run_ends_well_and_warns_of_nothing(self):
        self.assertEqual(self.code, 0, self.output)
        self.assertIn("There are no warnings.", self.output)
        self.assertEqual(sorted(self.rows["rootLength"]), list(range(END + 1)))
        for name, values in self.rows.items():
            for t, v in values.items():
                self.assertTrue(math.isfinite(v), (name, t, v))

    def test_the_layers_hold_all_the_root_length(self):
        layers = ["layer0-10cm", "layer10-20cm", "layer20-30cm", "layer30-50cm"]
        for t in range(1, END + 1):
            length = self.rows["rootLength"][t]
            self.assertGreaterEqual(length, self.rows["rootLength"][t - 1])
            total = sum(self.rows[layer][t] for layer in layers)
            self.assertAlmostEqual(total, length, delta=1e-6 * length, msg=f"day {t}")
            # 95 % of the length lies above D95, so D95 lies in the soil below the seed.
            self.assertLessEqual(self.rows["D95"][t], -3.0)
        self.assertGreater(self.rows["layer10-20cm"][END], 0)

    def test_all_basal_roots_emerge(self):
        plant = ElementTree.parse(MODELS / "plants" / "bean.xml").getroot()
        basal = next(e for e in plant.iter() if e.get("name") == "basalRoots")
        most = int(next(e for e in basal if e.get("name") == "maxNumberOfBranches").text)
        counts = self.rows["numberOfbasalRoots"]
        self.assertEqual(counts[0], 0)
        self.assertEqual(counts[END], most)
        self.assertEqual(sorted(counts.values()), [counts[t] for t in range(END + 1)])


if __name__ == "__main__":
    unittest.main(verbosity=2)
