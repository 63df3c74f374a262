"""Runs tutorial models whose outputs ask the roots and the root water network at other moments
than the model's own output does, and checks the results against what the model's parameters
give: the network must take in the nodes born while it is being evaluated."""

import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from OutputVariationsTest import ROOT, ran, table, variant  # noqa: E402

NITRATE_SOIL = ROOT / "docs" / "tutorial" / "05-nitrate-soil.xml"
TABLE_BLOCK = '<OstrelBase name="table">'
END_10 = '<OstrelConstant name="endTime" unit="day">10</OstrelConstant>'
END_3 = END_10.replace(">10<", ">3<")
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


if __name__ == "__main__":
    unittest.main()
