"""Shipped models with one bad number each, as the mutation runs (fuzz/MutateModels.py) found
them: each hung, crashed, ran out of memory or ended as a success with nan or inf in its output.
Now each ends with "FAIL", a message that names what is wrong, and exit code 1, in a minute and
a few GB at most. And a short sample of the mutation runs themselves, which must find nothing."""

import os
import pathlib
import resource
import re
import shutil
import subprocess
import sys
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
    # Hung for minutes: no step of the water flow converges, so every step is the smallest.
    ("zududer-column.xml", "zududer-column.xml", "vanGenuchten:n", 0, "1e300",
     "Zududer::vuzi3z: the water flow has not converged for 500 steps in a row"),
    # Branches without end, until the memory ran out.
    ("bean-roots.xml", "plants/bean.xml", "branchingFrequency", 1, "1e-300",
     "RootBranches: the branchingFrequency /origin/rootTypeParameters/bean/primaryRoot/"
     "branchList/lateral/branchingFrequency of 1e-300 cm"),
]

# (main file, file changed, text, its replacement (first occurrence), expected message)
TEXT_CASES = [
    # Steps too short to move the clock: the history grew until the memory ran out.
    ("bean-phosphorus.xml", "templates/phosphorusTemplates.xml", 'maxTimeStep="0.1"',
     'maxTimeStep="1e-300"', "IntegrationBase::timeStep: the time step of /origin/bean/"
     "plantPosition/primaryRoot/dataPoints/dataPoint00000/phosphorus/rootSegmentNutrientUptake "
     "is 1e-300 day, below the time tolerance"),
    # A stress factor that speeds elongation 1e300-fold: laterals without end.
    ("bean-phosphorus.xml", "bean-phosphorus.xml", "\t\t\t\t\t1 1\n", "\t\t\t\t\t1 1e300\n",
     "RootBranches: the parent root of /origin/bean/plantPosition/primaryRoot/branches/lateral is "),
]

MEMORY = 4 * 1024 ** 3  # bytes of address space for one run of a plain build


def limit_memory():
    resource.setrlimit(resource.RLIMIT_AS, (MEMORY, MEMORY))


def sanitized():
    return b"__asan_init" in pathlib.Path(PROGRAM).read_bytes()


def set_value(name, which, value):
    def change(text):
        elements = list(re.finditer(rf'(name="{re.escape(name)}"[^>]*>)[^<]*<', text))
        start, end = elements[which].span()
        return text[:start] + elements[which].group(1) + value + "<" + text[end:]
    return change


def replace(old, new):
    def change(text):
        assert old in text, old
        return text.replace(old, new, 1)
    return change


def run(main, changed, change):
    with tempfile.TemporaryDirectory(prefix="ostrel-mutant-") as folder:
        models = pathlib.Path(folder) / "models"
        shutil.copytree(MODELS, models)
        path = models / changed
        path.write_text(change(path.read_text()))
        # Nine days: the roots whose diameter is changed start after the first days.
        main_path = models / main
        main_path.write_text(re.sub(r'(name="endTime" unit="day">)[^<]*<', r"\g<1>9<",
                                    main_path.read_text(), count=1))
        run_folder = pathlib.Path(folder) / "run"
        run_folder.mkdir()
        done = subprocess.run([PROGRAM, str(main_path)], cwd=run_folder, capture_output=True,
                              text=True, errors="replace", timeout=120,
                              preexec_fn=None if sanitized() else limit_memory)
        return done.returncode, re.sub(r"\x1b\[[0-9;]*[A-Za-z]", "", done.stdout + done.stderr)


class Mutants(unittest.TestCase):
    def test_each_ends_with_fail_and_a_message(self):
        cases = [(f"{changed}: {name} = {value}", main, changed, set_value(name, which, value),
                  message) for main, changed, name, which, value, message in CASES]
        cases += [(f"{changed}: {new!r}", main, changed, replace(old, new), message)
                  for main, changed, old, new, message in TEXT_CASES]
        for label, main, changed, change, message in cases:
            with self.subTest(label):
                code, output = run(main, changed, change)
                self.assertEqual(code, 1, output[-2000:])
                self.assertIn("FAIL" + message, output)
                self.assertNotIn("bad_alloc", output)

    def test_a_sample_of_the_mutation_runs_finds_nothing(self):
        script = HERE.parent.parent / "fuzz" / "MutateModels.py"
        done = subprocess.run([sys.executable, str(script), "--program", PROGRAM, "--runs", "30",
                               "--jobs", "1", "--seed", "ci", "--timeout", "120"],
                              capture_output=True, text=True, errors="replace", timeout=540)
        self.assertEqual(done.returncode, 0, done.stdout[-3000:] + done.stderr[-2000:])


if __name__ == "__main__":
    unittest.main(verbosity=2)
