"""Runs the plotting scripts of scripts/ on the outputs of the shipped soil column
(models/soil-column.xml), as docs/outputs.md shows them: plot-table.py draws the table,
render-soil.py a section of a field file. Each must write a PNG that is not blank, and refuse
a name that the table or file does not hold, naming what it does hold."""

import os
import pathlib
import subprocess
import tempfile
import unittest

import matplotlib.image
import numpy

HERE = pathlib.Path(__file__).resolve().parent
TOP = HERE.parent.parent
PROGRAM = os.environ.get("OSTREL_PROGRAM", str(TOP / "build" / "simulate"))


def script(name, *arguments, cwd):
    return subprocess.run([str(TOP / "scripts" / name), *map(str, arguments)], cwd=cwd,
                          capture_output=True, text=True, timeout=300)


class Scripts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="ostrel-scripts-")
        cls.folder = pathlib.Path(cls.scratch.name)
        done = subprocess.run([PROGRAM, str(TOP / "models" / "soil-column.xml")],
                              cwd=cls.folder, capture_output=True, text=True, timeout=300)
        assert done.returncode == 0, done.stdout[-2000:] + done.stderr[-2000:]

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def picture(self, path):
        """The PNG's pixels, after checking that it has some size and more than one colour."""
        self.assertTrue(path.is_file(), path)
        pixels = matplotlib.image.imread(str(path))[..., :3]
        self.assertGreater(min(pixels.shape[:2]), 200)
        colours = numpy.unique(pixels.reshape(-1, 3).round(2), axis=0)
        self.assertGreater(len(colours), 10, f"{path.name} is nearly blank")
        return pixels

    def test_the_table_is_plotted_into_the_current_folder(self):
        plots = self.folder / "plots"
        plots.mkdir()
        done = script("plot-table.py", self.folder / "tabled_output.tab", "D90", "leachingRisk",
                      cwd=plots)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.picture(plots / "tabled_output.png")
        refused = script("plot-table.py", self.folder / "tabled_output.tab", "rootLength",
                         cwd=plots)
        self.assertNotEqual(refused.returncode, 0)
        self.assertIn("no values named rootLength", refused.stderr)
        self.assertIn("D90", refused.stderr)

    def test_a_field_file_is_drawn_as_a_section(self):
        fields = sorted(self.folder.glob("fem*.vtu"))
        self.assertTrue(fields)
        target = self.folder / "section.png"
        done = script("render-soil.py", fields[-1], target, "theta", cwd=self.folder)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.picture(target)
        refused = script("render-soil.py", fields[-1], self.folder / "none.png", "nitrate",
                         cwd=self.folder)
        self.assertNotEqual(refused.returncode, 0)
        self.assertIn("no field 'nitrate'", refused.stderr)
        self.assertIn("concentration", refused.stderr)
        self.assertFalse((self.folder / "none.png").exists())


if __name__ == "__main__":
    unittest.main()
