"""Runs `simulate` on variations of shipped and tutorial models that must not change what the
model computes: garbage collection, parameters that a section takes from its defaults, and a
run that starts from a model dump. Each is checked against a closed form or against the same
model run the plain way."""

import math
import os
import pathlib
import re
import subprocess
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
MODELS = ROOT / "models"
TUTORIAL = ROOT / "docs" / "tutorial"
PROGRAM = os.environ.get("OSTREL_PROGRAM", str(ROOT / "build" / "simulate"))
SETTINGS = '<OstrelBase name="outputParameters">'


def replaced(text, *pairs):
    for old, new in pairs:
        if old not in text:
            raise AssertionError(f"not in the model: {old}")
        text = text.replace(old, new, 1)
    return text


def with_settings(text, block):
    return replaced(text, (SETTINGS, SETTINGS + block))


def collecting(text, lack, interval=None):
    step = "" if interval is None else (
        f'<OstrelConstant name="timeInterval" unit="day">{interval}</OstrelConstant>')
    return with_settings(text, '<OstrelBase name="garbageCollection"><OstrelConstant '
                         f'name="lackTime" unit="day">{lack}</OstrelConstant>{step}</OstrelBase>')


def run(text, beside, folder):
    """Runs the model text in `folder`, its includes taken from the folder of `beside` (include
    paths are relative to the main file's folder)."""
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    text = text.replace('fileName="', f'fileName="{os.path.relpath(beside.parent, folder)}/')
    model = folder / "model.xml"
    model.write_text(text)
    return run_file(model, folder)


def run_file(model, folder):
    done = subprocess.run([PROGRAM, str(model)], cwd=folder, capture_output=True, text=True,
                          timeout=300)
    if done.returncode != 0:
        raise AssertionError(f"{model.name}: exit {done.returncode}\n"
                             + re.sub(r"\x1b\[[0-9;]*[A-Za-z]", "", done.stdout)[-1500:])
    return pathlib.Path(folder)


def table_text(folder):
    return (folder / "tabled_output.tab").read_text()


def table(folder):
    """{(name, path): {day: value}} from tabled_output.tab."""
    rows = {}
    for line in table_text(folder).splitlines()[1:]:
        words = line.split("\t")
        if len(words) < 6:
            continue
        key = (words[0].strip().strip('"'), words[5].strip().strip('"'))
        rows.setdefault(key, {})[round(float(words[1]), 3)] = float(words[2])
    return rows


def branching_length(t, tip_zone):
    """Tutorial step 2: a primary root at 2 cm/day with laterals at s = 1, 2, ... cm, each formed
    once the tip is `tip_zone` beyond it, at t = (s + tip_zone) / 2, then growing 1 cm/day."""
    laterals = sum(t - (s + tip_zone) / 2 for s in range(1, 200) if (s + tip_zone) / 2 <= t)
    return 2 * t + laterals


class Case(unittest.TestCase):
    def folder(self):
        scratch = tempfile.TemporaryDirectory(prefix="ostrel-variants-")
        self.addCleanup(scratch.cleanup)
        return pathlib.Path(scratch.name)


class GarbageCollection(Case):
    def test_a_long_unbranched_tip_zone_reads_far_back_and_the_table_stays_the_same(self):
        step2 = TUTORIAL / "02-branching.xml"
        text = replaced(step2.read_text(),
                        ('name="lengthRootTip" unit="cm">2<', 'name="lengthRootTip" unit="cm">4<'))
        scratch = self.folder()
        plain = run(text, step2, scratch / "plain")
        collected = run(collecting(text, 1), step2, scratch / "collected")
        rows = table(collected)[("rootLength", "//plant")]
        for t in range(11):
            self.assertAlmostEqual(rows[t], branching_length(t, 4), delta=1e-3, msg=t)
        self.assertEqual(table_text(collected), table_text(plain))

    def test_shipped_roots_with_a_generator_first_asked_late(self):
        beans = MODELS / "bean-roots.xml"
        text = beans.read_text()
        # The table starts at day 10; the probe, every day from 0, asks only the upper levels,
        # so the laterals' nodes are first asked for at day 10.
        late = replaced(text, ('<OstrelBase name="table">',
                               '<OstrelBase name="probeAllObjects"><OstrelConstant '
                               'name="searchingDepth" type="integer">4</OstrelConstant>'
                               '</OstrelBase><OstrelBase name="table"><OstrelConstant '
                               'name="startTime" unit="day">10</OstrelConstant>'))
        scratch = self.folder()
        for name, model, expected in (("daily", text, run(text, beans, scratch / "plain")),
                                      ("late", late, run(late, beans, scratch / "late"))):
            with self.subTest(name):
                collected = run(collecting(model, 0.1, 0.1), beans, scratch / (name + "-gc"))
                self.assertEqual(table_text(collected), table_text(expected))

    def test_a_parent_that_stopped_short_of_its_next_whorl_holds_back_only_its_own_tip(self):
        # The primary root grows 2 cm/day for 3 days and stops at 6 cm: the laterals at 1 to
        # 4 cm form, the one at 5 cm would need the tip at 7 cm and never forms, so its
        # generator reads the tip's path back to where it passed 5 cm, at day 2.5, for good.
        step2 = TUTORIAL / "02-branching.xml"
        text = replaced(step2.read_text(), (
            '<OstrelConstant name="growthRate" unit="cm/day">2</OstrelConstant>',
            '<OstrelTable name_colum1="age" unit_colum1="day" name_colum2="growthRate" '
            'unit="cm/day">0 2\n3 2\n3.01 0\n100 0\n</OstrelTable>'))
        scratch = self.folder()
        plain = run(text, step2, scratch / "plain")
        collected = run(dumped_at(collecting(text, 1), 10), step2, scratch / "collected")
        self.assertEqual(table_text(collected), table_text(plain))
        # At day 10 the laterals' paths are cut at day 9, the day less the lack time (a point
        # keeps at least five steps of 0.2 day before its newest entry, here to day 9 as well),
        # and the entry just before the cut stays: the stopped parent no longer holds the
        # whole model back.
        dump = next(collected.glob("modelDump*.xml")).read_text()
        firsts = [float(m.group(1)) for m in re.finditer(
            r'<OstrelPoint name="growthpoint"[^>]*startTime="[^"]+"[^>]*>\s*(\S+)', dump)]
        self.assertEqual(len(firsts), 4)
        for first in firsts:
            self.assertGreaterEqual(first, 9 - 0.2 - 1e-9)


class CopiedDefaults(Case):
    def test_lateral_rules_from_the_defaults_give_the_root_system_written(self):
        step2 = TUTORIAL / "02-branching.xml"
        text = replaced(
            step2.read_text(),
            ('<OstrelBase name="lateral">\n'
             '\t\t\t\t\t\t<OstrelConstant name="branchingSpatialOffset" unit="cm">1'
             '</OstrelConstant>\n'
             '\t\t\t\t\t\t<OstrelConstant name="branchingFrequency" unit="cm">1'
             '</OstrelConstant>\n'
             '\t\t\t\t\t\t<OstrelConstant name="lengthRootTip" unit="cm">2</OstrelConstant>',
             '<OstrelBase name="lateral" objectGenerator="copyDefaults">'
             '<OstrelConstant name="copyDefaultsFrom" type="string">'
             '/rootTypeParameters/seedling/branchingDefaults</OstrelConstant>'
             '<OstrelConstant name="branchingSpatialOffset" unit="cm">1</OstrelConstant>'),
            ('<OstrelBase name="primaryRoot">',
             '<OstrelBase name="branchingDefaults">'
             '<OstrelConstant name="branchingFrequency" unit="cm">1</OstrelConstant>'
             '<OstrelConstant name="lengthRootTip" unit="cm">2</OstrelConstant></OstrelBase>'
             '<OstrelBase name="primaryRoot">'))
        rows = table(run(text, step2, self.folder()))[("rootLength", "//plant")]
        for t in (4, 7, 10):
            self.assertAlmostEqual(rows[t], branching_length(t, 2), delta=1e-3, msg=t)

    def test_a_table_over_age_from_the_defaults_keeps_its_rows_under_garbage_collection(self):
        # The laterals grow at 1 + 0.1 a cm/day at the age a: a = 0 to 12 days in 13 rows, more
        # than garbage collection leaves of a table that it may shorten.
        step2 = TUTORIAL / "02-branching.xml"
        rows = "".join(f"{a} {1 + 0.1 * a:g}\n" for a in range(13))
        rate = ('<OstrelTable name_colum1="age" unit_colum1="day" name_colum2="growthRate" '
                f'unit="cm/day">{rows}</OstrelTable>')
        text = replaced(
            step2.read_text(),
            ('<OstrelBase name="lateral">\n'
             '\t\t\t\t<OstrelConstant name="growthRate" unit="cm/day">1</OstrelConstant>',
             '<OstrelBase name="lateral" objectGenerator="copyDefaults">'
             '<OstrelConstant name="copyDefaultsFrom" type="string">'
             '/rootTypeParameters/seedling/lateralDefaults</OstrelConstant>'),
            ('<OstrelBase name="primaryRoot">',
             f'<OstrelBase name="lateralDefaults">{rate}</OstrelBase>'
             '<OstrelBase name="primaryRoot">'))
        rows = table(run(collecting(text, 1), step2, self.folder()))[("rootLength", "//plant")]
        for t in (4, 7, 10):
            # Laterals at s = 1, 2, ... cm, formed at (s + 2) / 2 days, each a + 0.05 a^2 long.
            laterals = sum((t - (s + 2) / 2) + 0.05 * (t - (s + 2) / 2) ** 2
                           for s in range(1, 200) if (s + 2) / 2 <= t)
            self.assertAlmostEqual(rows[t], 2 * t + laterals, delta=1e-3, msg=t)

    def test_planting_lengths_from_the_defaults_plant_the_same_field(self):
        plot = MODELS / "environments" / "wheat-plot.xml"
        row = ('\t\t\t<OstrelConstant name="inTheRowSpacing" unit="cm">5</OstrelConstant>\n'
               '\t\t\t<OstrelConstant name="numberOfPlantsInTheRow" type="integer">5'
               '</OstrelConstant>\n')
        moved = replaced(plot.read_text(), (row, ""),
                         ('<OstrelBase name="plantingScheme">',
                          '<OstrelBase name="defaults">' + row + '</OstrelBase>'
                          '<OstrelBase name="plantingScheme" objectGenerator="copyDefaults">'))
        field = MODELS / "wheat-field.xml"
        scratch = self.folder()
        expected = run(field.read_text(), field, scratch / "plain")
        (scratch / "plot.xml").write_text(moved)
        text = replaced(field.read_text(), ("environments/wheat-plot.xml",
                                            os.path.relpath(scratch / "plot.xml", MODELS)))
        got = run(text, field, scratch / "moved")
        self.assertEqual(table_text(got), table_text(expected))


def dumped_at(text, t):
    return with_settings(text, '<OstrelBase name="modelDump"><OstrelConstant name="startTime" '
                         f'unit="day">{t}</OstrelConstant><OstrelConstant name="endTime" '
                         f'unit="day">{t}</OstrelConstant></OstrelBase>')


def from_dump(folder, into):
    dumps = sorted(folder.glob("modelDump*.xml"))
    if len(dumps) != 1:
        raise AssertionError(f"dumps written: {dumps}")
    into.mkdir()
    return run_file(dumps[0], into)


class ReloadedDumps(Case):
    def test_nodes_read_from_a_dump_are_found_by_place(self):
        straight = HERE / "straight-roots.xml"
        text = straight.read_text()
        start = text.index('<OstrelBase name="lateral">')
        end = text.index("</OstrelBase>", text.index("lengthRootTip", start)) + len("</OstrelBase>")
        text = text[:start] + text[end:]
        layers = ("".join(
            f'<OstrelDerivative name="layer{i}" unit="cm" function="rootLengthProfile">'
            f'<OstrelConstant name="y1" unit="cm">{-10 * (i + 1)}</OstrelConstant>'
            f'<OstrelConstant name="y2" unit="cm">{-10 * i}</OstrelConstant></OstrelDerivative>'
            for i in range(3)))
        text = replaced(text, ('<OstrelBase name="profile">', '<OstrelBase name="profile">' + layers),
                        ("rootLength, rootSurfaceArea", "layer0, layer1, layer2, rootLength, "
                         "rootSurfaceArea"),
                        ('name="endTime" unit="day">8<', 'name="endTime" unit="day">10<'))
        text = re.sub(r'<OstrelBase name="modelDump">.*?</OstrelBase>', "", text, flags=re.S)
        scratch = self.folder()
        original = run(dumped_at(text, 5), straight, scratch / "original")
        reloaded = table(from_dump(original, scratch / "reloaded"))
        first = table(original)
        for t in range(1, 11):
            # The root (2t cm, from the seed 1 cm deep) lies within the top 30 cm: the layers
            # hold all of it.
            held = sum(reloaded[(f"layer{i}", "//profile")][t] for i in range(3))
            self.assertAlmostEqual(held, 2 * t, delta=1e-3, msg=t)
            for i in range(3):
                self.assertAlmostEqual(reloaded[(f"layer{i}", "//profile")][t],
                                       first[(f"layer{i}", "//profile")][t], delta=1e-6)

    def test_roots_made_after_the_reload_grow_their_whole_first_step(self):
        step2 = TUTORIAL / "02-branching.xml"
        scratch = self.folder()
        original = run(dumped_at(step2.read_text(), 5), step2, scratch / "original")
        rows = table(from_dump(original, scratch / "reloaded"))[("rootLength", "//plant")]
        for t in (6, 8, 10):
            self.assertAlmostEqual(rows[t], branching_length(t, 2), delta=1e-3, msg=t)

    def test_tillers_go_on_forming_after_the_reload(self):
        # By day 12 each wheat plant has tillers and its first nodal roots of tillers; more of
        # both come later.
        field = MODELS / "wheat-field.xml"
        scratch = self.folder()
        original = run(dumped_at(field.read_text(), 12), field, scratch / "original")
        first = table(original)
        reloaded = table(from_dump(original, scratch / "reloaded"))
        self.assertEqual(reloaded.keys(), first.keys())
        counts = [key for key in first if key[0] in ("numberOfTillers",
                                                     "numberOfnodalrootsOfTillers")]
        self.assertTrue(counts)
        for key in counts:
            self.assertEqual(reloaded[key], first[key], msg=key)
        for key in (key for key in first if key[0] == "rootLength"):
            for t, length in first[key].items():
                # Six significant digits are written.
                self.assertAlmostEqual(reloaded[key][t], length, delta=1e-5 * length, msg=(key, t))

    def test_a_table_made_at_planting_is_not_there_before_it_after_the_reload(self):
        step4 = TUTORIAL / "04-water.xml"
        text = replaced(step4.read_text(), ('name="plantingTime" unit="day">0<',
                                            'name="plantingTime" unit="day">2<'))
        scratch = self.folder()
        original = run(dumped_at(text, 5), step4, scratch / "original")
        reloaded = table(from_dump(original, scratch / "reloaded"))
        potential = reloaded[("waterPotentialAtTheCollar", "//plants/maize")]
        # The maize is planted at day 2: its collar has no water potential before.
        self.assertEqual(min(potential), 2)
        self.assertEqual(reloaded.keys(), table(original).keys())

    def test_a_water_model_runs_on_from_a_dump_between_output_times(self):
        # A dump between two output times holds crown roots that grow from hypocotyl nodes made
        # after them; run on from the dump's own time, the root network hears of the roots'
        # nodes root by root and used to end with "previous root node not found".
        step4 = TUTORIAL / "04-water.xml"
        scratch = self.folder()
        original = run(dumped_at(step4.read_text(), 2.5), step4, scratch / "original")
        dump = next(original.glob("modelDump*.xml"))
        text = dump.read_text()
        start = re.search(r'<OstrelBase name="defaults"[^>]*>.*?<OstrelConstant name="startTime"'
                          r'[^>]*>\s*0\s*<', text, flags=re.S)
        self.assertIsNotNone(start)
        at = start.group(0)
        dump.write_text(text.replace(at, at[:at.rindex(">") + 1].rstrip() + "2.5<", 1))
        reloaded = table(from_dump(original, scratch / "reloaded"))
        potential = reloaded[("waterPotentialAtTheCollar", "//plants/maize")]
        # Output from the new start every day, and at the end.
        self.assertEqual(sorted(potential), [2.5 + i for i in range(8)] + [10])
        for t, value in potential.items():
            self.assertTrue(math.isfinite(value) and value < 0, msg=(t, value))


if __name__ == "__main__":
    unittest.main()
