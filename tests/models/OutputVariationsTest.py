"""Runs shipped and tutorial models with the output settings that users change first (an output
that starts after day 0, a model dump, root files between two solves of the root network) and
a variable that only holds rows, and checks that each run ends well and writes what the model's
parameters say."""

import math
import os
import pathlib
import re
import subprocess
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
PROGRAM = os.environ.get("OSTREL_PROGRAM", str(ROOT / "build" / "simulate"))


def variant(path, *replacements):
    """The text of a model file with its includes made absolute and each (old, new) replaced
    once; a replacement that finds nothing is a fault of the test."""
    text = path.read_text()
    text = re.sub(r'fileName="([^"/][^"]*)"',
                  lambda m: f'fileName="{(path.parent / m.group(1)).resolve()}"', text)
    for old, new in replacements:
        if old not in text:
            raise AssertionError(f"{path.name}: no {old!r}")
        text = text.replace(old, new, 1)
    return text


def run(text):
    """Runs the program on the model text in a fresh folder; the folder and the exit code."""
    folder = tempfile.TemporaryDirectory(prefix="ostrel-variations-")
    model = pathlib.Path(folder.name) / "model.xml"
    model.write_text(text)
    # Named from its own folder: include paths are taken relative to the main file's folder,
    # which is then empty, so the absolute ones stand.
    done = subprocess.run([PROGRAM, model.name], cwd=folder.name, capture_output=True,
                          text=True, timeout=300)
    return folder, done


def ran(test, text):
    folder, done = run(text)
    test.addCleanup(folder.cleanup)
    test.assertEqual(done.returncode, 0, done.stdout[-2000:] + done.stderr[-2000:])
    test.assertNotIn("FAIL", done.stdout)
    return pathlib.Path(folder.name)


def table(folder):
    """{(name, parent path): {time: (value, rate text)}} from tabled_output.tab."""
    rows = {}
    for line in (folder / "tabled_output.tab").read_text().splitlines()[1:]:
        if line.strip():
            name, time, value, rate, _unit, path = line.split("\t")
            key = (name.strip().strip('"'), path.strip('"'))
            rows.setdefault(key, {})[round(float(time), 3)] = (float(value), rate)
    return rows


def warning_counts(folder):
    """{message: count} from warnings.txt."""
    path = folder / "warnings.txt"
    found = {}
    if path.exists():
        for line in path.read_text().splitlines():
            if "\t" in line:
                message, count = line.rsplit("\t", 1)
                found[message] = int(count.rstrip("x"))
    return found


TUTORIAL = ROOT / "docs" / "tutorial" / "01-one-root.xml"
WHEAT = ROOT / "models" / "wheat-field.xml"
MAIZE_WATER = ROOT / "models" / "maize-water.xml"
TABLE_BLOCK = '<OstrelBase name="table">'
START_0 = '<OstrelConstant name="startTime" unit="day">0</OstrelConstant>'
# A table "xylem" in every root node that no model function fills.
NODE_TABLE_WITHOUT_ROWS = ('<OstrelDirective path="/dataPointTemplate"><OstrelTable '
                           'name_colum1="time" unit_colum1="day" name_colum2="xylem" unit="hPa"/>'
                           '</OstrelDirective>')


class OutputVariations(unittest.TestCase):

    def test_an_output_that_starts_later_finds_one_plant(self):
        # The tutorial's root grows 2 cm/day from day 0, 0.1 cm thick, of density 0.1 g/cm3.
        rows = table(ran(self, variant(TUTORIAL, (START_0, START_0.replace(">0<", ">2<")))))
        length = rows[("rootLength", "//plant")]
        weight = rows[("rootDryWeight", "//plant")]
        self.assertEqual(sorted(length), [float(t) for t in range(2, 11)])
        for t, (value, _rate) in length.items():
            self.assertAlmostEqual(value, 2 * t, places=6)
            self.assertAlmostEqual(weight[t][0], 2 * t * math.pi / 4 * 0.1 ** 2 * 0.1, places=8)

    def test_a_field_whose_output_starts_later_has_all_its_plants(self):
        rows = table(ran(self, variant(WHEAT, (START_0, START_0.replace(">0<", ">2<")))))
        plants = {path for (name, path) in rows if name == "rootLength"}
        self.assertEqual(len(plants), 3 * 5)

    def test_a_model_dump_leaves_a_tillering_run_as_it_was(self):
        dump = ('<OstrelBase name="modelDump"><OstrelConstant name="startTime" unit="day">1'
                '</OstrelConstant><OstrelConstant name="endTime" unit="day">1</OstrelConstant>'
                '</OstrelBase>')
        folder = ran(self, variant(WHEAT, (TABLE_BLOCK, dump + TABLE_BLOCK)))
        plain = ran(self, variant(WHEAT))
        self.assertEqual((folder / "tabled_output.tab").read_text(),
                         (plain / "tabled_output.tab").read_text())
        text = (folder / "modelDump1.xml").read_text()
        self.assertEqual(len(re.findall(r'<OstrelBase name="wheat_\d_\d"', text)), 3 * 5)

    def test_a_variable_without_a_function_answers_from_its_rows(self):
        # The model language's example: value 1 at day 0 and 1.1 at day 1, rate 0.1 at both.
        store = ('<OstrelBase name="stock"><OstrelVariable name="store" unit="g" '
                 'function="doNothing">0 1 0.1  1 1.1 0.1</OstrelVariable></OstrelBase>')
        text = variant(TUTORIAL, ('<OstrelBase name="simulationControls">',
                                  store + '<OstrelBase name="simulationControls">'),
                       ("rootLength, rootSurfaceArea, rootVolume, rootDryWeight", "store"),
                       ('<OstrelConstant name="endTime" unit="day">10</OstrelConstant>',
                        '<OstrelConstant name="endTime" unit="day">1</OstrelConstant>'),
                       ('<OstrelConstant name="timeInterval" unit="day">1</OstrelConstant>',
                        '<OstrelConstant name="timeInterval" unit="day">0.25</OstrelConstant>'))
        store_rows = table(ran(self, text))[("store", "//stock")]
        self.assertEqual(sorted(store_rows), [0, 0.25, 0.5, 0.75, 1])
        for t, (value, rate) in store_rows.items():
            self.assertAlmostEqual(value, 1 + 0.1 * t, places=8)
            self.assertAlmostEqual(float(rate), 0.1, places=8)

    def test_a_table_without_rows_is_written_as_not_simulated(self):
        # No model function fills the nodes' table "xylem": the table writes it as 0, the root
        # files and voxel images take it as 0, and each module says so once.
        xylem = NODE_TABLE_WITHOUT_ROWS
        for tip in ("/siblingRootTemplate/growthpoint", "/hypocotylTemplate/growthpoint"):
            xylem += (f'<OstrelDirective path="{tip}"><OstrelConstant name="xylem" unit="hPa">0'
                      '</OstrelConstant></OstrelDirective>')
        vtp = ('<OstrelBase name="vtp"><OstrelConstant name="pointDataVariables" '
               'type="string">xylem</OstrelConstant></OstrelBase>')
        raster = ('<OstrelBase name="rasterImage">'
                  '<OstrelConstant name="voxelsize" unit="cm">5</OstrelConstant>'
                  '<OstrelConstant name="rootDiameterScalingFactor" unit="100%">1'
                  '</OstrelConstant><OstrelConstant name="edgeSmoothing" unit="cm">0'
                  '</OstrelConstant><OstrelConstant name="substeps" unit="#" type="integer">1'
                  '</OstrelConstant><OstrelConstant name="includeBinaryRawImage" type="bool">'
                  'false</OstrelConstant><OstrelConstant name="includeVTKImage" type="bool">'
                  'true</OstrelConstant><OstrelConstant name="radiusComesFrom" type="string">'
                  'rootDiameter, xylem</OstrelConstant></OstrelBase>')
        text = variant(TUTORIAL, ('<OstrelBase name="simulationControls">',
                                  xylem + '<OstrelBase name="simulationControls">'),
                       (TABLE_BLOCK, vtp + raster + TABLE_BLOCK),
                       ("rootLength, rootSurfaceArea, rootVolume, rootDryWeight", "xylem"),
                       ('<OstrelConstant name="searchingDepth" type="integer">2',
                        '<OstrelConstant name="searchingDepth" type="integer">6'))
        folder = ran(self, text)
        rows = table(folder)
        self.assertGreater(len(rows), 10)  # about one node per cm of the 20 cm root
        for (name, _path), by_time in rows.items():
            self.assertEqual(name, "xylem")
            self.assertTrue(all(value == 0 and rate == "NA" for value, rate in by_time.values()))
        self.assertEqual(len(list(folder.glob("roots*.vtp"))), 11)
        self.assertEqual(len(list(folder.glob("*rasterImage*.vti"))), 11)
        counts = warning_counts(folder)
        self.assertEqual(counts.get("VTU::addData: Data is not simulated entering 0 in the list"), 1)
        self.assertEqual(counts.get("generateTable: Data is not simulated entering 0 in the list"), 1)
        self.assertEqual(counts.get("RawImage: Data is not simulated entering 0 in the list"), 1)

    def test_a_name_found_only_as_tables_without_rows_is_not_reported_missing(self):
        # Only the nodes hold "xylem", as tables that nothing fills: the name is found, its rows
        # are written as not simulated, and no warning says that nothing of that name was found.
        controls = '<OstrelBase name="simulationControls">'
        text = variant(TUTORIAL, (controls, NODE_TABLE_WITHOUT_ROWS + controls),
                       ("rootLength, rootSurfaceArea, rootVolume, rootDryWeight", "xylem"),
                       ('<OstrelConstant name="searchingDepth" type="integer">2',
                        '<OstrelConstant name="searchingDepth" type="integer">6'))
        folder = ran(self, text)
        self.assertGreater(len(table(folder)), 10)
        counts = warning_counts(folder)
        self.assertEqual(counts.get("generateTable: Data is not simulated entering 0 in the list"), 1)
        self.assertEqual([m for m in counts if "requestedVariables names" in m], [])

    def test_root_files_between_two_solves_of_the_root_network(self):
        # Root files at 1.5, 3.5 and the end, 4: nodes born since the network's last solve have
        # no xylem water potential yet.
        vtp = ('<OstrelBase name="vtp"><OstrelConstant name="startTime" unit="day">1.5'
               '</OstrelConstant><OstrelConstant name="timeInterval" unit="day">2'
               '</OstrelConstant></OstrelBase>')
        text = variant(MAIZE_WATER, (TABLE_BLOCK, vtp + TABLE_BLOCK),
                       ('<OstrelConstant name="endTime" unit="day">120</OstrelConstant>',
                        '<OstrelConstant name="endTime" unit="day">4</OstrelConstant>'))
        folder = ran(self, text)
        self.assertEqual(sorted(p.name for p in folder.glob("roots*.vtp")),
                         ["roots001.500.vtp", "roots003.500.vtp", "roots004.000.vtp"])
        counts = warning_counts(folder)
        self.assertEqual(counts.get("VTU::addData: Data is not simulated entering 0 in the list"), 1)


if __name__ == "__main__":
    unittest.main()
