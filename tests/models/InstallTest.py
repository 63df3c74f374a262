"""Installs the build (`cmake --install`) into a fresh folder and runs an installed model with
the installed program, from a folder outside both: the program and every file a model
includes must be installed. The build folder is the one that holds the program under test."""

import os
import pathlib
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
    for failure in failures:
        print("FAILED:", failure)
    print(f"{len(MODELS) + 1 - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
