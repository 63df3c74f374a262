"""Every name that the program registers (model functions, object generators, integration
methods, output modules) is described in docs/ and used by some test or model file. The names
are read from the registrations in src/; the program's own list of model functions, which it
prints when a model asks for one that does not exist, checks that the reading misses none."""

import os
import pathlib
import re
import subprocess
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
TOP = HERE.parent.parent
PROGRAM = os.environ.get("OSTREL_PROGRAM", str(TOP / "build" / "simulate"))

# A registration is an entry {"name", newSomething<Class>} of a registering constant.
ENTRY = re.compile(r'\{\s*"([^"]+)"\s*,\s*new\w*<')
UNKNOWN = """<?xml version="1.0" encoding="UTF-8"?>
<SimulationModel>
    <OstrelBase name="holder">
        <OstrelVariable name="v" function="noSuchFunctionAnywhere"/>
    </OstrelBase>
</SimulationModel>
"""


def registered():
    names = set()
    for source in (TOP / "src").rglob("*.cpp"):
        names.update(ENTRY.findall(source.read_text()))
    return names


def text_of(*patterns):
    return "\n".join(path.read_text(errors="replace") for pattern in patterns
                     for path in TOP.glob(pattern) if path.is_file())


def mentions(text, name):
    # Whole names only: "leafDryWeight" is not found in "leafDryWeight.v2".
    return re.search(r"(?<![\w.])" + re.escape(name) + r"(?![\w]|\.\w)", text) is not None


class DocumentedNames(unittest.TestCase):
    def test_the_reading_of_the_sources_finds_every_model_function(self):
        with tempfile.TemporaryDirectory(prefix="ostrel-names-") as folder:
            model = pathlib.Path(folder) / "unknown.xml"
            model.write_text(UNKNOWN)
            done = subprocess.run([PROGRAM, str(model)], cwd=folder, capture_output=True,
                                  text=True, timeout=60)
        output = re.sub(r"\x1b\[[0-9;]*[A-Za-z]", " ", done.stdout + done.stderr)
        listed = re.search(r"Registered functions:([^\n]*)", output)
        self.assertIsNotNone(listed, output[-2000:])
        functions = set(listed.group(1).split()) - {"There", "are", "no", "warnings."}
        self.assertGreater(len(functions), 100)
        self.assertEqual(functions - registered(), set())

    def test_every_name_is_documented_and_used(self):
        docs = text_of("docs/**/*.md", "README.md", "CONTRIBUTING.md")
        used = text_of("tests/**/*.cpp", "tests/**/*.py", "tests/**/*.xml", "models/**/*.xml",
                       "docs/tutorial/*.xml")
        names = registered()
        self.assertGreater(len(names), 150)
        self.assertEqual(sorted(n for n in names if not mentions(docs, n)), [], "not in docs/")
        self.assertEqual(sorted(n for n in names if not mentions(used, n)), [],
                         "in no test or model")


if __name__ == "__main__":
    unittest.main()
