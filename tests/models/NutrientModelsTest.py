"""Runs `simulate` on the phosphorus model of the bean and on variants of it: less phosphorus in
the soil must give a smaller root system and less uptake, through the stress that slows
elongation, and longer root hairs more uptake. The variants are copies of the models folder in
which one value is changed."""

import os
import pathlib
import re
import shutil
import subprocess
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
MODELS = HERE.parent.parent / "models"
PROGRAM = os.environ.get("OSTREL_PROGRAM", str(HERE.parent.parent / "build" / "simulate"))


def run_variant(concentration=None, hair_length=None):
    """Runs bean-phosphorus.xml with the soil's concentration (umol/ml) or the root hairs'
    length (cm) replaced; returns {name: value at day 30} of the table."""
    with tempfile.TemporaryDirectory(prefix="ostrel-nutrients-") as folder:
        models = pathlib.Path(folder) / "models"
        shutil.copytree(MODELS, models)
        if concentration is not None:
            replace(models / "bean-phosphorus.xml", "concentration", "umol/ml", concentration)
        if hair_length is not None:
            replace(models / "templates" / "phosphorusTemplates.xml", "rootHairLength", "cm",
                    hair_length)
        done = subprocess.run([PROGRAM, str(models / "bean-phosphorus.xml")], cwd=folder,
                              capture_output=True, text=True, timeout=300)
        if done.returncode != 0:
            raise AssertionError("simulate failed:\n" + done.stdout + done.stderr)
        values = {}
        for line in (pathlib.Path(folder) / "tabled_output.tab").read_text().splitlines()[1:]:
            name, time, value, _rate, _unit, _path = line.split("\t")
            if abs(float(time) - 30) < 1e-6:
                values[name.strip().strip('"')] = float(value)
        zones = (pathlib.Path(folder) / "visualisation_phosphorus_DepletionZone.pvd").read_text()
        values["zone files"] = zones.count("<DataSet")
        return values


def replace(path, name, unit, value):
    text = path.read_text()
    pattern = r'(<OstrelConstant name="%s" unit="%s">)[^<]*(<)' % (re.escape(name), re.escape(unit))
    changed, count = re.subn(pattern, r"\g<1>%s\g<2>" % value, text)
    if count != 1:
        raise AssertionError("%s not found once in %s" % (name, path))
    path.write_text(changed)


class BeanPhosphorus(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.base = run_variant()

    def test_less_phosphorus_gives_a_smaller_plant(self):
        poor = run_variant(concentration=0.00125)
        self.assertLess(poor["rootLength"], 0.9 * self.base["rootLength"])
        self.assertLess(poor["rootDryWeight"], self.base["rootDryWeight"])
        self.assertLess(poor["plantNutrientUptake"], self.base["plantNutrientUptake"])
        self.assertLess(poor["nutrientStressFactor"], self.base["nutrientStressFactor"])

    def test_longer_root_hairs_take_up_more(self):
        short = run_variant(hair_length=0.02)
        long = run_variant(hair_length=0.1)
        self.assertGreater(long["plantNutrientUptake"], 1.2 * short["plantNutrientUptake"])
        self.assertGreater(long["rootLength"], short["rootLength"])

    def test_the_stress_stays_a_fraction_and_zones_are_written(self):
        self.assertGreater(self.base["nutrientStressFactor"], 0)
        self.assertLessEqual(self.base["nutrientStressFactor"], 1)
        # The seed brings 10 umol; the roots add to it.
        self.assertGreater(self.base["plantNutrientUptake"], 10)
        self.assertEqual(self.base["zone files"], 3)


if __name__ == "__main__":
    unittest.main()
