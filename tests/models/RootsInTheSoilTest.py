"""Tutorial step 5, the maize in the routine-based soil, printing its soil records every day: what
the roots take up is what the soil loses, at every print time, and the root-surface tables that
the soil fills hold the soil's state from each node's birth on."""

import os
import pathlib
import re
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

HERE = pathlib.Path(__file__).resolve().parent
TUTORIAL = HERE.parent.parent / "docs" / "tutorial"
PROGRAM = os.environ.get("OSTREL_PROGRAM", str(HERE.parent.parent / "build" / "simulate"))

DUMP = """<OstrelBase name="modelDump">
  <OstrelConstant name="startTime" unit="day">10</OstrelConstant>
  <OstrelConstant name="endTime" unit="day">10</OstrelConstant>
  <OstrelConstant name="timeInterval" unit="day">1</OstrelConstant>
</OstrelBase>
"""


def soil_digits(value):
    """A value as the soil's records print it: 0.ddd, an E and the exponent (E11.3)."""
    if value == 0:
        return "0.000E+00"
    exponent = 0
    mantissa = abs(value)
    while mantissa >= 1:
        mantissa /= 10
        exponent += 1
    while mantissa < 0.1:
        mantissa *= 10
        exponent -= 1
    text = f"{mantissa:.3f}"
    if text == "1.000":
        text, exponent = "0.100", exponent + 1
    return ("-" if value < 0 else "") + f"{text}E{exponent:+03d}"


def numbers(line):
    return [float(word) for word in line.split()]


class RootsInTheSoil(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="ostrel-roots-soil-")
        model = (TUTORIAL / "05-nitrate-soil.xml").read_text()
        # The soil prints at the VTU output's times when it runs: every day from day 1.
        model = model.replace('<OstrelConstant name="startTime" unit="day">10</OstrelConstant>',
                              '<OstrelConstant name="startTime" unit="day">1</OstrelConstant>')
        model = model.replace(
            '<OstrelConstant name="timeInterval" unit="day">10</OstrelConstant>',
            '<OstrelConstant name="timeInterval" unit="day">1</OstrelConstant>')
        model = model.replace('<OstrelBase name="VTU">', DUMP + '<OstrelBase name="VTU">', 1)
        # Include files are found relative to the including file.
        models = os.path.relpath(TUTORIAL.parent.parent / "models", cls.folder.name)
        model = model.replace('fileName="../../models/', f'fileName="{models}/')
        path = pathlib.Path(cls.folder.name) / "daily.xml"
        path.write_text(model)
        done = subprocess.run([PROGRAM, str(path)], cwd=cls.folder.name, capture_output=True,
                              text=True, timeout=300)
        if done.returncode != 0:
            raise AssertionError(f"exit {done.returncode}\n{done.stdout[-2000:]}")
        cls.out = pathlib.Path(cls.folder.name)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_the_soil_loses_the_water_the_roots_take_at_every_print_time(self):
        roots = {}
        for line in (self.out / "tabled_output.tab").read_text().splitlines()[1:]:
            words = line.split("\t")
            if words[0].strip().strip('"') == "rootWaterUptake":
                roots[round(float(words[1]), 3)] = float(words[2])
        soil = {}
        for line in (self.out / "Cum_Q.out").read_text().splitlines():
            try:
                values = numbers(line)
            except ValueError:
                continue
            if len(values) == 8:
                soil[round(values[0], 3)] = line.split()[4]  # CumQR as printed, cm3
        self.assertEqual(sorted(soil), [float(d) for d in range(1, 11)])
        for day, printed in soil.items():
            self.assertEqual(soil_digits(roots[day]), printed, f"day {day}")

    def test_no_cumulative_uptake_falls_and_no_table_reads_zero_in_moist_soil(self):
        root = ElementTree.parse(self.out / "modelDump10.xml").getroot()
        uptakes = 0
        for variable in root.iter("OstrelVariable"):
            if variable.get("name") != "rootSegmentWaterUptake":
                continue
            uptakes += 1
            values = [float(v) for v in variable.text.split()]
            rows = list(zip(values[0::3], values[1::3], values[2::3]))
            for (t0, u0, _), (t1, u1, rate) in zip(rows, rows[1:]):
                self.assertGreaterEqual(rate, 0, f"{t1}")
                self.assertGreaterEqual(u1, u0, f"{t0} to {t1}")
        self.assertGreater(uptakes, 100)
        # The soil starts at 5 umol/ml and the roots take little of it in ten days: no node's
        # table may read a concentration of 0 once the soil has written it.
        tables = 0
        for table in root.iter("OstrelTable"):
            if table.get("name_column2") != "nutrientConcentrationAtTheRootSurface":
                continue
            values = [float(v) for v in table.text.split()]
            if values:
                tables += 1
                self.assertGreater(min(values[1::2]), 1, re.sub(r"\s+", " ", table.text)[:200])
        self.assertGreater(tables, 100)


if __name__ == "__main__":
    unittest.main()
