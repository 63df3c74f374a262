"""Runs that meet bad luck end as the program promises: a file that cannot be written at the end
of the run is "FAIL" naming it and exit code 1, memory that runs out is a message naming what was
being worked on (never the bare "std::bad_alloc"), and a soil that loses its solute says so once
in the warnings, with the figure and the time that its own balance file shows."""

import os
import pathlib
import re
import resource
import shutil
import subprocess
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
MODELS = HERE.parent.parent / "models"
PROGRAM = os.environ.get("OSTREL_PROGRAM", str(HERE.parent.parent / "build" / "simulate"))
ESCAPE = re.compile(r"\x1b\[[0-9;]*[A-Za-z]")


def run(main, changes=(), full=None, memory=None):
    """Runs a copy of models/ with (file, old, new) changes; `full` names an output file made a
    link to /dev/full, `memory` limits the address space (bytes). (exit code, console, folder
    contents by name)."""
    with tempfile.TemporaryDirectory(prefix="ostrel-ending-") as scratch:
        models = pathlib.Path(scratch) / "models"
        shutil.copytree(MODELS, models)
        for changed, old, new in changes:
            path = models / changed
            text = path.read_text()
            assert old in text, old
            path.write_text(text.replace(old, new, 1))
        folder = pathlib.Path(scratch) / "run"
        folder.mkdir()
        if full:
            os.symlink("/dev/full", folder / full)

        def limit():
            if memory:
                resource.setrlimit(resource.RLIMIT_AS, (memory, memory))

        done = subprocess.run([PROGRAM, str(models / main)], cwd=folder, capture_output=True,
                              text=True, errors="replace", timeout=300, preexec_fn=limit)
        files = {p.name: p.read_text(errors="replace") for p in folder.iterdir()
                 if p.is_file() and p.name in ("warnings.txt", "Balance.out")}
        return done.returncode, ESCAPE.sub("", done.stdout + done.stderr), files


def first_balance_above(balance_text, label, threshold):
    """(time, figure) of the first record of a Balance.out whose relative balance `label`
    ("WatBalR" or "CncBalR") passes the threshold, read from the file's own lines."""
    time = None
    for line in balance_text.splitlines():
        words = line.split()
        if len(words) in (1, 2) and re.fullmatch(r"[-+0-9.e]+", words[0]) and (
                len(words) == 1 or words[1] == "1"):
            time = float(words[0])
        elif words and words[0] == label:
            figure = float(line.split("]", 1)[1].split("=")[0])
            if figure > threshold:
                return time, figure
    return None


class CleanEndings(unittest.TestCase):
    def test_a_full_disk_under_a_soil_file_ends_with_fail_naming_it(self):
        vtu_off = ('<OstrelConstant name="run" type="bool">true</OstrelConstant>',
                   '<OstrelConstant name="run" type="bool">false</OstrelConstant>')
        for label, changes in [("with field files", []),
                               ("without field files", [("zududer-column.xml", *vtu_off)])]:
            with self.subTest(label):
                code, console, _ = run("zududer-column.xml", changes, full="test_THETA.txt")
                self.assertEqual(code, 1, console[-2000:])
                self.assertIn("FAILOutputFile: failed to write 'test_THETA.txt'", console)

    def test_memory_that_runs_out_is_named_not_bad_alloc(self):
        if b"__asan_init" in pathlib.Path(PROGRAM).read_bytes():
            self.skipTest("the sanitizers need more address space than the limit leaves")
        # Laterals every 20 um: allowed, but more than 600 MB of roots within the run.
        dense = ('name="branchingSpatialOffset" unit="cm">2</OstrelConstant>\n'
                 '\t\t\t\t\t\t<OstrelConstant name="branchingFrequency" unit="cm">0.5<')
        code, console, _ = run("bean-roots.xml",
                               [("plants/bean.xml", dense, dense.replace("0.5<", "0.002<"))],
                               memory=600 * 1024 ** 2)
        self.assertEqual(code, 1, console[-2000:])
        self.assertIn("ran out of memory while", console)
        self.assertNotIn("bad_alloc", console)

    def test_a_soil_that_loses_its_solute_warns_once_with_the_figure_of_its_balance(self):
        slow = ('name="saturatedConductivity" unit="cm/day">10<',
                'name="saturatedConductivity" unit="cm/day">1e-8<')
        for main, model in [("soil-column.xml", "Vuzi3z"), ("zududer-column.xml", "Zududer")]:
            with self.subTest(main):
                code, console, files = run(main)
                self.assertEqual(code, 0, console[-2000:])
                self.assertNotIn("balance error", console)  # the shipped column keeps its mass
                code, console, files = run(main, [(main, *slow)])
                self.assertEqual(code, 0, console[-2000:])
                found = first_balance_above(files["Balance.out"], "CncBalR", 5)
                self.assertIsNotNone(found)
                warnings = [line for line in files["warnings.txt"].splitlines()
                            if "balance error" in line]
                self.assertEqual(len(warnings), 1, warnings)
                warned = re.fullmatch(model + r": the solute balance error is ([-+0-9.e]+) % at "
                                      r"time ([-+0-9.e]+) day, above 5 %.*\t1x", warnings[0])
                self.assertIsNotNone(warned, warnings[0])
                self.assertAlmostEqual(float(warned.group(2)), found[0], places=6)
                self.assertAlmostEqual(float(warned.group(1)), found[1], delta=1e-3 * found[1])


if __name__ == "__main__":
    unittest.main(verbosity=2)
