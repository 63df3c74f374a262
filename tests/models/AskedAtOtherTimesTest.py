"""Runs tutorial models whose outputs ask the roots and the root water network at other moments
than the model's own output does, and checks the results against what the model's parameters
give: the network must take in the nodes born while it is being evaluated, a branch must not
wait for the next request after its parent has reached the length it needs, and a whorl asked
for while its parent's tip still rests on a step's estimate must wait for the integrated tip."""

import pathlib
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from OutputVariationsTest import PROGRAM, ROOT, ran, table, variant  # noqa: E402

WATER = ROOT / "docs" / "tutorial" / "04-water.xml"
NITRATE_SOIL = ROOT / "docs" / "tutorial" / "05-nitrate-soil.xml"
TABLE_BLOCK = '<OstrelBase name="table">'
END_10 = '<OstrelConstant name="endTime" unit="day">10</OstrelConstant>'
END_3 = END_10.replace(">10<", ">3<")
INTERVAL_1 = '<OstrelConstant name="timeInterval" unit="day">1</OstrelConstant>'
# The agreement that the variation sweep allows where the order of requests changes the
# integration steps (measured and justified in fuzz/ValidVariations.py).
RTOL = 3e-2


class AskedAtOtherTimes(unittest.TestCase):

    def test_the_network_takes_in_nodes_born_while_it_is_evaluated(self):
        # Root files at these times make the soil, stepped while the network reads its heads,
        # ask the network again while crown roots and mesocotyl nodes are being born.
        for start in ("1.66", "1.8"):
            with self.subTest(start=start):
                vtp = ('<OstrelBase name="vtp"><OstrelConstant name="run" type="bool">true'
                       f'</OstrelConstant><OstrelConstant name="startTime" unit="day">{start}'
                       '</OstrelConstant><OstrelConstant name="timeInterval" unit="day">10'
                       '</OstrelConstant><OstrelConstant name="endTime" unit="day">3'
                       '</OstrelConstant></OstrelBase>')
                folder = ran(self, variant(NITRATE_SOIL, (END_10, END_3),
                                           (TABLE_BLOCK, vtp + TABLE_BLOCK)))
                self.assertTrue((folder / f"roots{float(start):07.3f}.vtp").exists())
                rows = table(folder)
                uptake = rows[("rootWaterUptake", "//plants/maize")]
                transpired = rows[("actualTranspiration", "//plants/maize/plantPosition/shoot")]
                # Water taken up is water transpired: the plant stores none.
                for t in (1.0, 2.0, 3.0):
                    self.assertAlmostEqual(uptake[t][0], transpired[t][0],
                                           delta=RTOL * transpired[t][0])

    def test_the_second_crown_whorl_does_not_wait_for_the_output(self):
        # The mesocotyl grows 1 cm/day until day 2 and stops at 2 cm; whorls of four crown
        # roots sit 1 and 1.5 cm along it and form 0.5 cm behind its tip, at days 1.5 and 2.
        # Crown roots grow 2 cm/day, the primary root 2.5 cm/day; laterals need 11 cm of
        # parent. At day 3: 2 + 7.5 + 4 x 2 x 1.5 + 4 x 2 x 1 cm.
        expected = 2 + 2.5 * 3 + 4 * 2 * 1.5 + 4 * 2 * 1
        for interval in ("1", "1.5", "0.5"):
            with self.subTest(interval=interval):
                text = variant(WATER, (END_10, END_3),
                               (INTERVAL_1, INTERVAL_1.replace(">1<", f">{interval}<")))
                length = table(ran(self, text))[("rootLength", "//plants/maize")]
                self.assertAlmostEqual(length[3.0][0], expected, delta=RTOL * expected)


    def test_a_whorl_asked_for_during_an_implicit_step_waits_for_the_integrated_tip(self):
        # The shoot's carbon by the implicit Euler rule: its step end is evaluated while the
        # plant's other values are predictions, and the soil, stepped from there, asks the
        # roots for their nodes just as the second crown whorl is due.
        carbon = ROOT / "models" / "templates" / "carbon" / "plantCarbon.xml"
        shoot = 'name="carbonAllocation2Shoot" unit="g" function="carbonAllocation2Shoot"'
        with tempfile.TemporaryDirectory(prefix="ostrel-implicit-") as name:
            folder = pathlib.Path(name)
            (folder / "plantCarbon.xml").write_text(
                variant(carbon, (shoot, shoot + ' integrationFunction="BackwardEuler"')))
            text = variant(NITRATE_SOIL, (END_10, END_3),
                           (f'fileName="{carbon}"', 'fileName="plantCarbon.xml"'))
            (folder / "model.xml").write_text(text)
            done = subprocess.run([PROGRAM, "model.xml"], cwd=folder, capture_output=True,
                                  text=True, timeout=300)
            self.assertEqual(done.returncode, 0, done.stdout[-2000:] + done.stderr[-2000:])
            self.assertNotIn("FAIL", done.stdout)
            rows = table(folder)
        # Growth is not limited here (the scaling factor stays 1): the closed form of the
        # test above, both crown whorls included.
        self.assertEqual(rows[("rootGrowthScalingFactor", "//plants/maize")][3.0][0], 1)
        expected = 2 + 2.5 * 3 + 4 * 2 * 1.5 + 4 * 2 * 1
        length = rows[("rootLength", "//plants/maize")][3.0][0]
        self.assertAlmostEqual(length, expected, delta=RTOL * expected)


if __name__ == "__main__":
    unittest.main()
