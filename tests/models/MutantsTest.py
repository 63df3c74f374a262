"""Shipped models with one bad number each, as the mutation runs (fuzz/MutateModels.py) found
them: each hung, crashed or ended as a success with nan or inf in its output. Now each ends with
"FAIL", a message that names what is wrong, and exit code 1."""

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

# (main file, file changed, element name, which of the elements of that name (0 = first),
#  new text, expected message)
CASES = [
    ("zududer-column.xml", "zududer-column.xml", "residualWaterContent", 0, "-1",
     "Soil: environment/soil/water needs 0 <= residualWaterContent < saturatedWaterContent"),
    ("soil-column.xml", "soil-column.xml", "saturatedWaterContent", 0, "-1e300",
     "Soil: environment/soil/water needs 0 <= residualWaterContent < saturatedWaterContent"),
    ("zududer-column.xml", "zududer-column.xml", "vanGenuchten:alpha", 0, "0",
     "Soil: environment/soil/water needs vanGenuchten:alpha > 0, not 0"),
    ("wheat-field.xml", "environments/wheat-plot.xml", "inTheRowSpacing", 0, "1e-300",
     "FieldPlanting: the spacings in '/origin/environment/plantingScheme' put more than"),
    ("zududer-column.xml", "zududer-column.xml", "startTime", 0, "-1e300",
     "ExportBase: the output times of "),
    ("soil-column.xml", "soil-column.xml", "timeInterval", 0, "1e-300",
     "ExportBase: the output times of "),
    ("soil-column.xml", "soil-column.xml", "maxCorner", 0, "1e30 0 1",
     "Mesh: the soil grid has too many nodes"),
    ("maize-water.xml", "maize-water.xml", "leafArea", 0, "-1e300",
     "generateTable: //atmosphere/potentialTranspiration has the rate -inf at time 0"),
    ("wheat-field.xml", "plants/wheat.xml", "diameter", 2, "-1e300",
     "generateTable: //field/wheat_1_1/rootDryWeight has the value "),
]


def run(main, changed, name, which, value):
    with tempfile.TemporaryDirectory(prefix="ostrel-mutant-") as folder:
        models = pathlib.Path(folder) / "models"
        shutil.copytree(MODELS, models)
        path = models / changed
        text = path.read_text()
        elements = list(re.finditer(rf'(name="{re.escape(name)}"[^>]*>)[^<]*<', text))
        start, end = elements[which].span()
        text = text[:start] + elements[which].group(1) + value + "<" + text[end:]
        path.write_text(text)
        # Nine days: the roots whose diameter is changed start after the first days.
        main_path = models / main
        main_path.write_text(re.sub(r'(name="endTime" unit="day">)[^<]*<', r"\g<1>9<",
                                    main_path.read_text(), count=1))
        run_folder = pathlib.Path(folder) / "run"
        run_folder.mkdir()
        done = subprocess.run([PROGRAM, str(main_path)], cwd=run_folder, capture_output=True,
                              text=True, errors="replace", timeout=120)
        return done.returncode, re.sub(r"\x1b\[[0-9;]*[A-Za-z]", "", done.stdout + done.stderr)


class Mutants(unittest.TestCase):
    def test_each_ends_with_fail_and_a_message(self):
        for main, changed, name, which, value, message in CASES:
            with self.subTest(f"{changed}: {name} = {value}"):
                code, output = run(main, changed, name, which, value)
                self.assertEqual(code, 1, output[-2000:])
                self.assertIn("FAIL" + message, output)


if __name__ == "__main__":
    unittest.main(verbosity=2)
