"""A short sample of the sweep of valid variations (fuzz/ValidVariations.py): every kind of
variation on the small models, each of which must end with exit code 0, no FAIL and no nan, and,
where the variation leaves the simulation as it is, with the values of the unchanged run."""

import argparse
import importlib.util
import os
import pathlib
import unittest

HERE = pathlib.Path(__file__).resolve().parent
SOURCE = HERE.parent.parent
PROGRAM = os.environ.get("OSTREL_PROGRAM", str(SOURCE / "build" / "simulate"))

found = importlib.util.spec_from_file_location("variations", SOURCE / "fuzz" / "ValidVariations.py")
variations = importlib.util.module_from_spec(found)
found.loader.exec_module(variations)

# The small models: every kind of variation on each of them takes half a minute.
SMALL = ["docs/tutorial/01-one-root.xml", "docs/tutorial/02-branching.xml",
         "models/bean-roots.xml", "models/wheat-field.xml", "models/soil-column.xml",
         "models/zududer-column.xml"]
KINDS = list(dict.fromkeys(variations.KINDS))


class ValidVariations(unittest.TestCase):
    def test_sample_ends_well(self):
        arguments = argparse.Namespace(program=PROGRAM, seed="ci", models=SMALL, timeout=120,
                                       memory=4096, rtol=variations.DEFAULT_RTOL,
                                       floor=variations.DEFAULT_FLOOR, full_length=False,
                                       lack_time=variations.DEFAULT_LACK_TIME)
        sweep = variations.Sweep(arguments)
        # Under the sanitizers a run takes several times as long: each kind on one of the small
        # models, in turn, keeps the sample within the test's time.
        if variations.is_sanitized(PROGRAM):
            cases = [(k, SMALL[i % len(SMALL)]) for i, k in enumerate(KINDS)]
        else:
            cases = [(k, m) for k in KINDS for m in SMALL]
        ran = 0
        for index, (kind, model) in enumerate(cases):
            _, _, _, outcome, key, description, _, _ = sweep.one(index, kind=kind, main=model)
            if outcome == "n/a":
                continue
            ran += 1
            with self.subTest(f"{model} {kind}: {description}"):
                self.assertEqual(outcome, "ok", key)
        self.assertGreater(ran, len(cases) // 2)


if __name__ == "__main__":
    unittest.main(verbosity=2)
