"""Runs `simulate` on small model files and checks what it writes against closed forms: the
length, surface, volume and dry weight of straight roots, the number and emergence times of
laterals, branching angles, the root length profile and D95, tillers and plants of the wheat
field, roots that stay inside a box or a pot, and the maize plant's water balance."""

import math
import os
import pathlib
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

HERE = pathlib.Path(__file__).resolve().parent
MODELS = HERE.parent.parent / "models"
PROGRAM = os.environ.get("OSTREL_PROGRAM", str(HERE.parent.parent / "build" / "simulate"))


def run(model_text=None, model_file=None):
    """Runs the program in a fresh folder; returns the folder (kept by the caller)."""
    folder = tempfile.TemporaryDirectory(prefix="ostrel-models-")
    if model_text is not None:
        model_file = pathlib.Path(folder.name) / "model.xml"
        # Includes are relative to the main file's folder.
        relative = os.path.relpath(MODELS, folder.name)
        model_file.write_text(model_text.replace("../../models", relative))
    done = subprocess.run([PROGRAM, str(model_file)], cwd=folder.name, capture_output=True,
                          text=True, timeout=120)
    if done.returncode != 0:
        raise AssertionError("simulate failed:\n" + done.stdout + done.stderr)
    return folder, done.stdout


def table(folder):
    """{(name, parent path): {time: value}} from tabled_output.tab."""
    rows = {}
    lines = (pathlib.Path(folder.name) / "tabled_output.tab").read_text().splitlines()
    for line in lines[1:]:
        if not line.strip():
            continue
        name, time, value, _rate, _unit, path = line.split("\t")
        key = (name.strip().strip('"'), path.strip('"'))
        rows.setdefault(key, {})[round(float(time), 3)] = float(value)
    return rows


def own_position(element):
    if element.tag == "OstrelConstant" and element.get("type") == "Coordinate":
        return [float(v) for v in element.text.split()[:3]]
    return [0.0, 0.0, 0.0]


ABSOLUTE = {}  # id of a dump element: its absolute position


def annotate(element, offset=(0.0, 0.0, 0.0)):
    """Notes the absolute position of each element of a dump: positions are relative to the
    nearest ancestor that has one."""
    here = [a + b for a, b in zip(offset, own_position(element))]
    ABSOLUTE[id(element)] = here
    for c in element:
        annotate(c, here)


def nodes_of(element):
    """The absolute positions of the nodes of a root element of a dump, in name order."""
    for c in element:
        if c.get("name") == "dataPoints":
            return [ABSOLUTE[id(node)] for node in c
                    if (node.get("name") or "").startswith("dataPoint")]
    return []


def roots_in(element):
    """Every root element (an element with a child "growthpoint") at or below `element`."""
    found = []
    for c in element.iter():
        if any(g.get("name") == "growthpoint" for g in c):
            found.append(c)
    return found


def dump(folder):
    """The newest dump's "origin" element, with absolute positions."""
    files = sorted(pathlib.Path(folder.name).glob("modelDump*.xml"))
    document = ElementTree.parse(files[-1])
    origin = child(document.getroot(), "origin")
    annotate(origin)
    return origin


def child(element, *names):
    for name in names:
        element = next(c for c in element if c.get("name") == name)
    return element


def angle(a, b):
    dot = sum(x * y for x, y in zip(a, b))
    return math.degrees(math.acos(max(-1.0, min(1.0, dot / math.hypot(*a) / math.hypot(*b)))))


class StraightRoots(unittest.TestCase):
    """A primary root at r = 2 cm/day with laterals at s = 1, 2, ... cm, each formed when the
    tip is 2 cm beyond it, that is at (s + 2) / r, and growing at 1 cm/day."""

    @classmethod
    def setUpClass(cls):
        cls.folder, _ = run(model_file=HERE / "straight-roots.xml")
        cls.rows = table(cls.folder)
        cls.tree = dump(cls.folder)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def closed_form(self, t):
        primary = 2 * t
        emergence = [(s + 2) / 2 for s in range(1, 200) if (s + 2) / 2 <= t]
        laterals = sum(t - e for e in emergence)
        return primary, laterals, len(emergence)

    def test_totals_of_the_plant_follow_from_length_diameter_and_density(self):
        for t in range(0, 9):
            primary, laterals, _ = self.closed_form(t)
            expected = {
                "rootLength": primary + laterals,
                "rootSurfaceArea": math.pi * (0.1 * primary + 0.05 * laterals),
                "rootVolume": math.pi / 4 * (0.1**2 * primary + 0.05**2 * laterals),
                "rootDryWeight": math.pi / 4 * (0.1 * 0.1**2 * primary + 0.2 * 0.05**2 * laterals),
            }
            for name, value in expected.items():
                got = self.rows[(name, "//plant")][t]
                self.assertAlmostEqual(got, value, delta=1e-3 * max(value, 1e-3),
                                       msg=f"{name} at day {t}")

    def test_laterals_emerge_one_per_centimetre_at_their_times_and_angle(self):
        # The laterals are made by the generator rootBranches on the branch container.
        primary = child(self.tree, "plant", "plantPosition", "primaryRoot")
        container = child(primary, "branches", "lateral")
        laterals = [c for c in container if (c.get("name") or "").startswith("lateral-")]
        _, _, count = self.closed_form(8)
        self.assertEqual(len(laterals), count)
        parent_nodes = nodes_of(primary)
        down = [b - a for a, b in zip(parent_nodes[0], parent_nodes[-1])]
        for lateral in laterals:
            whorl = int(lateral.get("name").split("-")[1])
            s = whorl + 1
            self.assertAlmostEqual(float(lateral.get("startTime")), (s + 2) / 2, delta=2e-3)
            nodes = nodes_of(lateral)
            if len(nodes) < 2:
                continue
            direction = [b - a for a, b in zip(nodes[0], nodes[-1])]
            self.assertAlmostEqual(angle(direction, down), 60, delta=1e-3, msg=lateral.get("name"))

    def test_profile_and_d95_of_the_root_length(self):
        # At day 8 every root lies between the seed (y = -1) and 17 cm; the layers add up to the
        # whole, and the nodes place each segment within one node spacing (1 cm).
        primary, laterals, _ = self.closed_form(8)
        total = primary + laterals
        upper = self.rows[("upper", "//profile")][8]
        lower = self.rows[("lower", "//profile")][8]
        self.assertAlmostEqual(upper + lower, total, delta=1e-6)
        # Laterals leave at 60 degrees from the vertical, so a lateral born s cm below the seed
        # descends 0.5 cm per cm of its length. Above y = -6: 5 cm of the primary root and of
        # each lateral born above that depth the part that has not yet passed it.
        above = 5.0
        for s in range(1, 5):
            above += min(8 - (s + 2) / 2, (5 - s) / 0.5)
        # Each segment is counted at its node: every root that crosses y = -6 (the primary root
        # and four laterals) may put up to one node spacing on the wrong side.
        self.assertAlmostEqual(upper, above, delta=5 * 1.0)
        # D95 lies between the seed and the deepest tip (y = -17, the primary root's).
        d95 = self.rows[("D95", "//plant")][8]
        self.assertLess(d95, -1)
        self.assertGreater(d95, -17 - 1)


class SingleRoot(unittest.TestCase):
    """The straight-roots plant without laterals: one primary root of length L = 2t growing down
    from the seed at y = -1 along a fixed direction that leans at most about 6 degrees."""

    def test_d95_lies_95_percent_of_the_length_below_the_seed(self):
        text = (HERE / "straight-roots.xml").read_text()
        start = text.index('<OstrelBase name="lateral">')
        end = text.index("</OstrelBase>", text.index("lengthRootTip", start)) + len("</OstrelBase>")
        folder, _ = run(text[:start] + text[end:])
        with folder:
            rows = table(folder)
            primary = child(dump(folder), "plant", "plantPosition", "primaryRoot")
            nodes = nodes_of(primary)
            self.assertEqual(roots_in(child(primary, "branches")), [])
            # Cosine of the lean: the vertical share of the line through the nodes.
            down = [b - a for a, b in zip(nodes[0], nodes[-1])]
            vertical = -down[1] / math.hypot(*down)
            self.assertGreater(vertical, 0.99)
            times = [float(n.get("startTime", "0")) for n in child(primary, "dataPoints")
                     if (n.get("name") or "").startswith("dataPoint")]
            along = [math.dist(nodes[0], n) for n in nodes]
            for t in range(1, 9):
                length = 2 * t
                # The rule, from the node positions: add segments from the deepest node up
                # until they hold 5 % of the length; D95 is the height of the next node up.
                alive = [s for s, start in zip(along, times) if start <= t + 1e-9]
                heights = [n[1] for n in nodes[:len(alive)]]
                ends = alive[1:] + [length]
                held, rule = 0.0, []
                for k in range(len(alive) - 1, -1, -1):
                    held += ends[k] - alive[k]
                    if held >= 0.05 * length - 1e-3:
                        rule.append(heights[k - 1])
                    if held >= 0.05 * length + 1e-3:
                        break
                # Where the sum meets the target to within rounding (day 8: 5 % of 16 cm is
                # one 0.8 cm segment) either of the two nodes is right.
                d95 = rows[("D95", "//plant")][t]
                self.assertTrue(any(abs(d95 - r) < 1e-4 for r in rule), (t, d95, rule))
                # The closed form: the node above the segment that holds the 95 % point, so
                # at most two node spacings (1 cm each, along the root) above that point.
                expected = -1 - 0.95 * length * vertical
                self.assertGreaterEqual(d95, expected - 1e-6, t)
                self.assertLessEqual(d95, expected + 2 * 1.0 * vertical, t)


class BoxesAndPots(unittest.TestCase):
    """Roots that would leave a small box (stopping walls, floor) or a round pot stay inside."""

    def model(self, dimensions):
        text = (HERE / "straight-roots.xml").read_text()
        text = text.replace(
            '<OstrelConstant name="minCorner" type="Coordinate">-100 -100 -100</OstrelConstant>\n'
            '\t\t\t<OstrelConstant name="maxCorner" type="Coordinate">100 0 100</OstrelConstant>',
            dimensions)
        switches = ('<OstrelConstant name="bottomBoundary" type="bool">true</OstrelConstant>'
                    '<OstrelConstant name="topBoundary" type="bool">true</OstrelConstant>')
        text = text.replace('<OstrelConstant name="gravitropism">0</OstrelConstant>',
                            '<OstrelConstant name="gravitropism">0</OstrelConstant>' + switches)
        return text

    def all_nodes(self, folder):
        nodes = []
        for root in roots_in(dump(folder)):
            nodes += nodes_of(root)
        return nodes

    def test_no_node_leaves_the_box(self):
        folder, _ = run(self.model(
            '<OstrelConstant name="minCorner" type="Coordinate">-3 -8 -2</OstrelConstant>'
            '<OstrelConstant name="maxCorner" type="Coordinate">4 0 2</OstrelConstant>'))
        with folder:
            nodes = self.all_nodes(folder)
            self.assertGreater(len(nodes), 50)
            # The floor lets a tip slide up to 0.3 cm below it.
            for x, y, z in nodes:
                self.assertTrue(-3 - 1e-6 <= x <= 4 + 1e-6 and -2 - 1e-6 <= z <= 2 + 1e-6,
                                (x, y, z))
                self.assertTrue(-8.3 - 1e-6 <= y <= 1e-6, (x, y, z))

    def test_no_node_leaves_the_round_pot(self):
        folder, _ = run(self.model(
            '<OstrelConstant name="minCorner" type="Coordinate">-3 -8 -5</OstrelConstant>'
            '<OstrelConstant name="maxCorner" type="Coordinate">3 0 5</OstrelConstant>'
            '<OstrelConstant name="roundPot" type="bool">true</OstrelConstant>'))
        with folder:
            nodes = self.all_nodes(folder)
            self.assertGreater(len(nodes), 50)
            # Radius: the smaller half width, 3 cm, about the vertical line x = z = 0. A step
            # is redirected along a chord, which lies inside the circle.
            for x, y, z in nodes:
                self.assertLessEqual(math.hypot(x, z), 3 + 1e-3, (x, y, z))
                self.assertTrue(-8.3 - 1e-6 <= y <= 1e-6, (x, y, z))


class WheatField(unittest.TestCase):
    """The shipped wheat field: 3 rows of 5 plants, a tiller every 4 days, and for each tiller
    a nodal root every 5 days from its start."""

    def test_plants_tillers_and_nodal_roots(self):
        folder, output = run(model_file=MODELS / "wheat-field.xml")
        # The nodal roots start at the crown, on the sub-crown internode: nothing to warn of.
        self.assertIn("There are no warnings.", output)
        with folder:
            rows = table(folder)
            plants = sorted({p.split("/")[-1] for (n, p) in rows if n == "rootLength"})
            expected = sorted(f"wheat_{i}_{j}" for i in range(1, 4) for j in range(1, 6))
            self.assertEqual(plants, expected)
            for plant in plants:
                tillers = rows[("numberOfTillers", f"//field/{plant}/plantPosition/shoot")]
                nodal = rows[("numberOfnodalrootsOfTillers", f"//field/{plant}")]
                for t in range(0, 26):
                    self.assertEqual(tillers[t], t // 4, (plant, t))
                    # Tiller k starts at 4k; its nodal roots at 4k + 5, 4k + 10, ...
                    count = sum(1 for k in range(1, t // 4 + 1) for n in range(1, 10)
                                if 4 * k + 5 * n <= t)
                    self.assertEqual(nodal[t], count, (plant, t))


class MaizeWater(unittest.TestCase):
    """The shipped maize model, cut to its first 20 days, with a dump at the end: every
    segment's uptake, read from the dump and added up here, is the network's total and the
    shoot's demand; the soil, fixed at -300 cm, always suffices."""

    @staticmethod
    def short_run():
        text = (MODELS / "maize-water.xml").read_text()
        text = text.replace('<OstrelConstant name="endTime" unit="day">120</OstrelConstant>',
                            '<OstrelConstant name="endTime" unit="day">20</OstrelConstant>')
        text = text.replace('<OstrelBase name="table">',
                            '<OstrelBase name="modelDump"><OstrelConstant name="startTime" '
                            'unit="day">20</OstrelConstant></OstrelBase><OstrelBase name="table">')
        text = text.replace('fileName="', 'fileName="../../models/')
        folder, _ = run(text)
        return folder

    def test_segment_uptakes_add_up_to_the_demand(self):
        folder = self.short_run()
        with folder:
            rows = table(folder)
            plant = "//plants/maize"
            shoot = plant + "/plantPosition/shoot"
            network = rows[("rootWaterUptakeCheck", plant)]
            demand = rows[("potentialTranspiration", shoot)]
            actual = rows[("actualTranspiration", shoot)]
            taken = rows[("rootPotentialWaterUptake", plant)]
            # Cumulative amounts: what the roots took up is what the shoot asked for.
            for t in (5, 10, 20):
                self.assertGreater(demand[t], 0)
                self.assertAlmostEqual(taken[t], demand[t], delta=1e-3 * demand[t], msg=t)
                self.assertAlmostEqual(actual[t], demand[t], delta=1e-3 * demand[t], msg=t)
            # The segments themselves, from the dump: each table's entry at day 20.
            total = 0.0
            segments = 0
            for element in dump(folder).iter("OstrelTable"):
                if element.get("name_column2") != "rootSegmentWaterUptakeRate":
                    continue
                numbers = [float(v) for v in element.text.split()]
                values = dict(zip(numbers[0::2], numbers[1::2]))
                if 20.0 in values:
                    total += values[20.0]
                    segments += 1
            self.assertGreater(segments, 100)
            self.assertAlmostEqual(total, network[20], delta=1e-4 * network[20])
            # Expected: the tips are not network nodes, and the matrix is reused on days without
            # new nodes. Nothing else may be warned of: the roots meet the demand from the first
            # step on, so the transpiration is never capped for drought.
            expected = ("Ignoring node with name growthpoint", "using same matrix")
            warnings = (pathlib.Path(folder.name) / "warnings.txt").read_text().splitlines()
            for line in warnings:
                if "\t" in line:
                    self.assertTrue(any(e in line for e in expected), line)

    # Nodes made after the network was solved at a time (roots grow when the output asks for
    # them) took no part in that solution: the segments' sum must still be the network's total,
    # not a mix of the network's solution and a later one that includes the new nodes.
    def test_the_plant_total_of_the_segments_is_the_network_total_every_day(self):
        folder = self.short_run()
        with folder:
            rows = table(folder)
            network = rows[("rootWaterUptakeCheck", "//plants/maize")]
            summed = rows[("rootWaterUptakeRate", "//plants/maize")]
            for t in range(1, 21):
                self.assertAlmostEqual(summed[t], network[t], delta=1e-6 * network[t], msg=t)


if __name__ == "__main__":
    unittest.main(verbosity=2)
