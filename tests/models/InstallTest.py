"""Installs the build (`cmake --install`) into a fresh folder and runs an installed model with
the installed program, from a folder outside both: the program and every file a model
includes must be installed. The docs, the tutorial's models (which run where they are installed)
and the scripts are installed too, and a model of one's own starts as docs/model-language.md
says: a copy of the whole folder of models, in which a copied model runs; a model copied alone
cannot find its includes. The build folder is the one that holds the program under test."""

import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
PROGRAM = pathlib.Path(os.environ.get("OSTREL_PROGRAM",
                                      str(HERE.parent.parent / "build" / "simulate")))
MODELS = ("bean-roots.xml", "soil-column.xml")


def main():
    failures = []
    with tempfile.TemporaryDirectory(prefix="ostrel-install-") as folder:
        prefix = pathlib.Path(folder) / "prefix"
        done = subprocess.run(["cmake", "--install", str(PROGRAM.parent), "--prefix", str(prefix)],
                              capture_output=True, text=True, timeout=120)
        if done.returncode != 0:
            print("FAILED: cmake --install:", done.stdout[-2000:], done.stderr[-2000:])
            return 1
        program = prefix / "bin" / "simulate"
        shipped = sorted(p.name for p in (HERE.parent.parent / "models").glob("*.xml"))
        installed = sorted(p.name for p in (prefix / "share" / "ostrel" / "models").glob("*.xml"))
        if not program.is_file() or installed != shipped:
            failures.append(f"installed {program.is_file()=}, models {installed}")
        for model in MODELS:
            work = pathlib.Path(folder) / model
            work.mkdir()
            done = subprocess.run([str(program), str(prefix / "share" / "ostrel" / "models" / model)],
                                  cwd=work, capture_output=True, text=True, timeout=300)
            if done.returncode != 0 or not (work / "tabled_output.tab").is_file():
                failures.append(f"{model}: exit {done.returncode} {done.stdout[-1000:]}"
                                f" {done.stderr[-1000:]}")
        share = prefix / "share" / "ostrel"
        failures += installed_extras(program, share, pathlib.Path(folder))
        failures += own_model(program, share, pathlib.Path(folder))
    for failure in failures:
        print("FAILED:", failure)
    print(f"{len(failures)} failed")
    return 1 if failures else 0


def run(program, model, work):
    work.mkdir(parents=True)
    return subprocess.run([str(program), str(model)], cwd=work, capture_output=True, text=True,
                          timeout=300)


def installed_extras(program, share, folder):
    """The docs and scripts are there, and the tutorial's first step runs where it lies."""
    failures = []
    source = HERE.parent.parent
    for name in ("docs/tutorial.md", "docs/model-language.md", "docs/ensembles.md",
                 "docs/images/bean-roots-day30.png", "scripts/plot-table.py",
                 "scripts/render-roots.py", "scripts/render-soil.py",
                 "scripts/gather-tables.py"):
        if not (share / name).is_file():
            failures.append(f"not installed: {name}")
    steps = sorted(p.name for p in (source / "docs" / "tutorial").glob("*.xml"))
    installed = sorted(p.name for p in (share / "docs" / "tutorial").glob("*.xml"))
    if installed != steps:
        failures.append(f"tutorial models installed: {installed}")
    if not os.access(share / "scripts" / "plot-table.py", os.X_OK):
        failures.append("scripts/plot-table.py is not executable")
    done = run(program, share / "docs" / "tutorial" / "01-one-root.xml", folder / "step1")
    if done.returncode != 0:
        failures.append(f"installed tutorial step 1: exit {done.returncode} {done.stdout[-1000:]}")
    return failures


def own_model(program, share, folder):
    """The way to a model of one's own that docs/model-language.md gives, and why it is that."""
    failures = []
    mine = folder / "my-models"
    shutil.copytree(share / "models", mine)
    shutil.copy(mine / "bean-roots.xml", mine / "my-bean.xml")
    done = run(program, mine / "my-bean.xml", folder / "runs" / "my-bean")
    if done.returncode != 0 or not (folder / "runs/my-bean/tabled_output.tab").is_file():
        failures.append(f"a copy in a copy of the models: exit {done.returncode}")
    alone = folder / "alone"
    alone.mkdir()
    shutil.copy(share / "models" / "bean-roots.xml", alone)
    done = run(program, alone / "bean-roots.xml", folder / "runs" / "alone")
    if done.returncode != 1 or "readFileInclude: Failed to open" not in done.stdout + done.stderr:
        failures.append(f"a model copied alone: exit {done.returncode} {done.stdout[-500:]}")
    return failures


if __name__ == "__main__":
    sys.exit(main())
