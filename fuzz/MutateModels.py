#!/usr/bin/env python3
"""Mutation runs: the example models in models/, each changed in one place, run shortened.

Every run must end normally (exit 0, finite outputs) or with "FAIL", a message and exit code 1.
Anything else is a finding: a signal, a sanitizer report, a hang (a run past the time limit),
memory that runs out (a run past the memory limit, or "bad_alloc" in what it says), another exit
code, a "FAIL" without exit code 1, exit code 0 with nan or inf in an output file, or exit code 0
after an output file could not be written. One sanitizer report is not a finding: an error
thrown deep in the program's 256 MB stack (a model that asks itself, stopped by the nesting
guard) is reported by AddressSanitizer, which does not clean stacks of more than 64 MB; the run
counts as "asan-deep-throw".

Each mutant is one change in one file that a model reads (the main file or one of its
templates, plants and environments):
  drop      an element and all it holds
  unit      an element's unit set to another unit of the models, or to one that does not exist
  kind      an element's kind (OstrelConstant, OstrelVariable, ...) swapped for another
  number    a number in an element's text set to 0, -1, 1e300, -1e300, 1e-300, 1e30, nan or inf
  step      a number in an attribute (minTimeStep, maxTimeStep, ...) set to one of those numbers
  attribute a function, objectGenerator, type or name set to another one seen in the models
  registered a function, objectGenerator or integrationFunction set to another name that
            the program registers (read from its sources)
  full      no change to the model, but one of the files that the run writes is a link to
            /dev/full, so that every write to it fails: the run must end with FAIL naming it
  empty     an element's text removed
  duplicate an element written twice
The whole models/ folder is copied for each run, so that include paths keep working; the run
itself is shortened by setting its main file's first endTime to a few days. Each run has a time
limit (--timeout) and a memory limit (--memory): the address space of a plain build
(setrlimit), the resident memory of a sanitizer build (whose shadow memory needs a large address
space).

Run it against the sanitizer build (`make sanitize`, or only its program:
`cmake --preset sanitize && cmake --build build-sanitize --target simulate`):

    fuzz/MutateModels.py --runs 3000 --jobs 3
    make mutate MUTANTS=3000 JOBS=3

A plain build is quicker, and its time limit may be shorter:

    fuzz/MutateModels.py --program build/simulate --runs 5000 --jobs 3 --timeout 60

The summary ends with a table of the outcomes by kind of change. Mutant N of seed S is always
the same. Findings are kept in build-mutate/<class>-S-N/ (the
mutated file, the change, the output); `--replay N --seed S` runs mutant N of seed S again and
keeps its models and run folder in build-mutate/replay-S-N/. The summary lists one line per
class of finding; the exit code is 1 if there was any."""

import argparse
import collections
import concurrent.futures
import os
import pathlib
import random
import re
import shutil
import subprocess
import sys
import resource
import tempfile
import threading

SOURCE = pathlib.Path(__file__).resolve().parent.parent
MODELS = SOURCE / "models"

# How long each main file runs (days): long enough for its roots, plants or soil to start.
SHORT_END = {
    "bean-carbon.xml": 8,
    "bean-phosphorus.xml": 6,
    "bean-roots.xml": 8,
    "maize-nitrate.xml": 2,
    "maize-water.xml": 6,
    "soil-column.xml": 2,
    "wheat-field.xml": 9,
    "zududer-column.xml": 2,
}

NUMBERS = ["0", "-1", "1e300", "-1e300", "1e-300", "1e30", "nan", "inf"]
MEMORY_MB = 2000  # default memory limit of one run
REGISTERED = re.compile(r'\{"([^"]+)",\s*new(?:Instantiation|Named)?\w*<')
KINDS_OF_CHANGE = ["drop", "drop", "unit", "kind", "number", "number", "number", "number", "step",
                   "attribute", "registered", "empty", "duplicate"]
STEP = re.compile(r'\b(\w*[Ss]tep\w*)="([^"]*)"')
KINDS = ["OstrelBase", "OstrelConstant", "OstrelVariable", "OstrelDerivative", "OstrelTable",
         "OstrelLink", "OstrelPoint", "OstrelExternal", "OstrelStochastic"]
TAG = re.compile(r"<(/?)([A-Za-z]\w*)((?:[^>\"]|\"[^\"]*\")*?)(/?)>")
NUMBER = re.compile(r"(?<![\w.])[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?(?![\w.])")
NON_FINITE = re.compile(rb"(?<![A-Za-z_])[-+]?(?:nan|inf(?:inity)?)(?![A-Za-z_])", re.I)
DEEP_THROW = "ASan is ignoring requested __asan_handle_no_return"
SANITIZER = re.compile(r"ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:")


def includes(path):
    """The files that a model file reads, itself first, each once."""
    seen, todo = [], [path]
    while todo:
        file = todo.pop(0)
        if file in seen or not file.exists():
            continue
        seen.append(file)
        for name in re.findall(r'fileName="([^"]*)"', file.read_text()):
            todo.append((file.parent / name).resolve())
    return seen


def elements(text):
    """(start, end, tag, start-tag end) of every element outside comments."""
    comments = [(m.start(), m.end()) for m in re.finditer(r"<!--.*?-->", text, re.S)]

    def commented(i):
        return any(a <= i < b for a, b in comments)

    found, stack = [], []
    for m in TAG.finditer(text):
        if commented(m.start()):
            continue
        closing, tag, _, empty = m.groups()
        if closing:
            if stack and stack[-1][1] == tag:
                start, _, open_end = stack.pop()
                found.append((start, m.end(), tag, open_end))
        elif empty:
            found.append((m.start(), m.end(), tag, m.end()))
        else:
            stack.append((m.start(), tag, m.end()))
    # The document element stays: without it there is nothing to run.
    return [e for e in found if e[2] not in ("SimulationModel", "SimulationModelIncludeFile")]


def vocabulary():
    """Units and attribute values of all the model files, for plausible swaps."""
    words = collections.defaultdict(set)
    for file in MODELS.rglob("*.xml"):
        for attribute, value in re.findall(r'\b(unit|function|objectGenerator|type|name)="([^"]*)"',
                                           file.read_text()):
            words[attribute].add(value)
    words["unit"] |= {"furlong", "", "1/0", "cm/cm/cm/cm"}
    words = {k: sorted(v) for k, v in words.items()}
    words["registered"] = registered_names()
    return words


def registered_names():
    """The names under which the program registers its model functions, object generators and
    integration methods, as its sources write them."""
    names = set()
    for source in (SOURCE / "src").rglob("*.cpp"):
        names.update(REGISTERED.findall(source.read_text(errors="replace")))
    return sorted(names)


def mutate(text, rng, words, kind=None):
    """One change to a file's text: (new text, description), or None if nothing fits."""
    parts = elements(text)
    if not parts:
        return None
    kind = kind or rng.choice(KINDS_OF_CHANGE)
    if kind == "step":
        parts = [p for p in parts if STEP.search(text[p[0]:p[3]])]
        if not parts:
            return None
    start, end, tag, open_end = rng.choice(parts)
    head = text[start:open_end]
    where = f"{tag} at character {start}: {head[:90]}"
    if kind == "step":
        m = rng.choice(list(STEP.finditer(head)))
        value = rng.choice(NUMBERS)
        new = head[:m.start(2)] + value + head[m.end(2):]
        return (text[:start] + new + text[open_end:],
                f"step {m.group(1)} {m.group(2)} -> {value} in {where}")
    if kind == "registered":
        present = re.findall(r'\b(function|objectGenerator|integrationFunction)="', head)
        if not present:
            return None
        attribute = rng.choice(present)
        value = rng.choice(words["registered"])
        new = re.sub(rf'\b{attribute}="[^"]*"', f'{attribute}="{value}"', head, count=1)
        return text[:start] + new + text[open_end:], f'registered {attribute} "{value}" on {where}'
    if kind == "drop":
        return text[:start] + text[end:], f"drop {where}"
    if kind == "duplicate":
        return text[:end] + text[start:end] + text[end:], f"duplicate {where}"
    if kind == "unit":
        unit = rng.choice(words["unit"])
        if 'unit="' in head:
            new = re.sub(r'unit="[^"]*"', f'unit="{unit}"', head, count=1)
        else:
            new = re.sub(r"^<(\w+)", rf'<\1 unit="{unit}"', head)
        return text[:start] + new + text[open_end:], f'unit "{unit}" on {where}'
    if kind == "kind":
        other = rng.choice([k for k in KINDS if k != tag])
        body = text[start:end]
        body = re.sub(rf"^<{tag}\b", f"<{other}", body)
        body = re.sub(rf"</{tag}>$", f"</{other}>", body)
        return text[:start] + body + text[end:], f"kind {other} for {where}"
    if kind == "attribute":
        present = re.findall(r'\b(function|objectGenerator|type|name)="', head)
        if not present:
            return None
        attribute = rng.choice(present)
        value = rng.choice(words[attribute])
        new = re.sub(rf'\b{attribute}="[^"]*"', f'{attribute}="{value}"', head, count=1)
        return text[:start] + new + text[open_end:], f'attribute {attribute} "{value}" on {where}'
    inner = text[open_end:end]
    if "<" in inner.split("</")[0] or open_end == end:
        return None  # not an element with text alone
    content_end = open_end + inner.rfind("</")
    content = text[open_end:content_end]
    if kind == "empty":
        return text[:open_end] + text[content_end:], f"empty text of {where}"
    numbers = list(NUMBER.finditer(content))
    if not numbers:
        return None
    m = rng.choice(numbers)
    value = rng.choice(NUMBERS)
    new = content[:m.start()] + value + content[m.end():]
    return (text[:open_end] + new + text[content_end:],
            f"number {m.group()} -> {value} in {where}")


def shorten(text, days):
    return re.sub(r'(name="endTime" unit="day">)[^<]*<', rf"\g<1>{days}<", text, count=1)


def make_mutant(seed, index, words, mains, written):
    """The mutant of this seed and index: (main file, mutated file, new text, description, the
    output file that is made a link to /dev/full or None)."""
    rng = random.Random(f"{seed}/{index}")
    while True:
        main = rng.choice(mains)
        if rng.random() < 1 / 12:
            names = written(main)
            if names:
                name = rng.choice(names)
                return main, main, main.read_text(), f"full disk: {name}", name
            continue
        kind = rng.choice(KINDS_OF_CHANGE)
        files = includes(main)
        if kind == "step":
            # Few files set time steps: pick among those, so that steps are tried as often as
            # the other kinds.
            files = [f for f in files if STEP.search(f.read_text())]
            if not files:
                continue
        file = rng.choice(files)
        result = mutate(file.read_text(), rng, words, kind)
        if result:
            return main, file, result[0], result[1], None


class WrittenFiles:
    """The files, not empty, that each main file's shortened run writes unchanged."""

    def __init__(self, program, timeout):
        self.program, self.timeout = program, timeout
        self.lock = threading.Lock()
        self.found = {}

    def __call__(self, main):
        with self.lock:
            if main not in self.found:
                self.found[main] = self.list(main)
            return self.found[main]

    def list(self, main):
        with tempfile.TemporaryDirectory(prefix="ostrel-mutant-") as scratch:
            root = pathlib.Path(scratch)
            shutil.copytree(MODELS, root / "models")
            main_copy = root / "models" / main.relative_to(MODELS)
            main_copy.write_text(shorten(main_copy.read_text(), SHORT_END[main.name]))
            folder = root / "run"
            folder.mkdir()
            subprocess.run([self.program, str(main_copy)], cwd=folder, capture_output=True,
                           timeout=self.timeout, env=run_environment(),
                           preexec_fn=memory_limit(self.program))
            return sorted(f.name for f in folder.iterdir() if f.is_file() and f.stat().st_size)


def is_sanitized(program):
    return b"__asan_init" in pathlib.Path(program).read_bytes()


def run_environment(memory_mb=MEMORY_MB):
    # AddressSanitizer needs a large address space for its shadow memory: it is limited by its
    # resident memory instead.
    return dict(os.environ,
                ASAN_OPTIONS=f"detect_leaks=1:abort_on_error=0:hard_rss_limit_mb={memory_mb}",
                UBSAN_OPTIONS="print_stacktrace=1")


def memory_limit(program, memory_mb=MEMORY_MB):
    """What limits the address space of a run of a plain build, before it starts."""
    if is_sanitized(program):
        return None
    limit = memory_mb * 1024 * 1024

    def apply():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

    return apply


def classify(done, folder, timed_out, full=None):
    """The outcome of one run: "ok", "fail" (a proper FAIL) or a class of finding."""
    if timed_out:
        return "hang", ""
    out = done.stdout + done.stderr
    if "bad_alloc" in out:
        return "bad_alloc", ""
    if "hard rss limit exhausted" in out or "ran out of memory" in out:
        return "memory-limit", ""
    found = SANITIZER.search(out)
    if found and DEEP_THROW in out and "in __asan_handle_no_return" in out:
        # AddressSanitizer does not clean a stack of more than 64 MB when an exception unwinds
        # it, so the nesting guard's error, raised deep in the 256 MB stack, is reported as a
        # stack-use-after-scope. The release build ends these runs with FAIL.
        return "asan-deep-throw", ""
    if found:
        summary = re.search(r"SUMMARY: \w+Sanitizer: (.*)", out)
        where = re.search(r"^(.*runtime error:.*)$", out, re.M)
        key = summary.group(1) if summary else where.group(1) if where else found.group()
        return "sanitizer", re.sub(r"/\S*/src/", "src/", key)[:200]
    if done.returncode < 0:
        return "signal", f"signal {-done.returncode}"
    if done.returncode == 1 and full:
        return ("fail", "") if full in out else ("FAIL-not-naming-the-file", full)
    if done.returncode == 1:
        return ("fail", "") if "FAIL" in done.stdout else ("exit1-without-FAIL", "")
    if done.returncode == 0 and full:
        return "exit0-after-lost-output", full
    if done.returncode != 0:
        return "exit-code", f"exit code {done.returncode}"
    if "FAIL" in done.stdout:
        return "FAIL-with-exit0", ""
    for output in sorted(folder.rglob("*")):
        if output.is_file() and output.stat().st_size < 50_000_000:
            hit = NON_FINITE.search(output.read_bytes())
            if hit:
                return "nonfinite-success", f"{output.name}: {hit.group().decode()}"
    return "ok", ""


def run_one(program, seed, index, words, mains, timeout, keep, written, memory_mb, replay=False):
    main, file, text, description, full = make_mutant(seed, index, words, mains, written)
    with tempfile.TemporaryDirectory(prefix="ostrel-mutant-") as scratch:
        root = pathlib.Path(scratch)
        shutil.copytree(MODELS, root / "models")
        copy = root / "models" / file.relative_to(MODELS)
        copy.write_text(text)
        main_copy = root / "models" / main.relative_to(MODELS)
        main_copy.write_text(shorten(main_copy.read_text(), SHORT_END[main.name]))
        folder = root / "run"
        folder.mkdir()
        if full:
            os.symlink("/dev/full", folder / full)
        timed_out = False
        try:
            done = subprocess.run([program, str(main_copy)], cwd=folder, capture_output=True,
                                  text=True, errors="replace", timeout=timeout,
                                  env=run_environment(memory_mb),
                                  preexec_fn=memory_limit(program, memory_mb))
        except subprocess.TimeoutExpired as expired:
            timed_out = True
            done = subprocess.CompletedProcess(expired.cmd, -9, expired.stdout or "",
                                               expired.stderr or "")
            if isinstance(done.stdout, bytes):
                done.stdout = done.stdout.decode(errors="replace")
                done.stderr = done.stderr.decode(errors="replace")
        outcome, key = classify(done, folder, timed_out, full)
        if outcome in ("hang", "bad_alloc", "memory-limit"):
            named = re.search(r'name="([^"]*)"', description)
            key = f"{file.name}: {named.group(1) if named else description[:60]}"
        if replay:
            target = SOURCE / "build-mutate" / f"replay-{seed}-{index}"
            shutil.rmtree(target, ignore_errors=True)
            shutil.copytree(root, target, symlinks=True)  # keeps a link to /dev/full a link
            print(f"mutant and run folder: {target}")
        label = f"{main.name} / {file.relative_to(MODELS)}: {description}"
        if outcome not in ("ok", "fail", "asan-deep-throw") and keep:
            target = SOURCE / "build-mutate" / f"{outcome}-{seed}-{index}"
            shutil.rmtree(target, ignore_errors=True)
            target.mkdir(parents=True)
            (target / file.name).write_text(text)
            (target / "change.txt").write_text(
                f"{label}\nmain {main.relative_to(MODELS)}, shortened to "
                f"{SHORT_END[main.name]} days\nreplay: fuzz/MutateModels.py --seed {seed} "
                f"--replay {index}\n")
            (target / "output.txt").write_text(done.stdout + "\n--- stderr\n" + done.stderr)
        message = ""
        if outcome == "fail":
            last = [line for line in done.stdout.splitlines() if "FAIL" in line]
            plain = re.sub(r"\033\[[0-9;]*[A-Za-z]", "", last[-1]) if last else ""
            message = plain.split("FAIL")[-1][:160]
        return index, outcome, key, label, message, kind_of(description)


def kind_of(description):
    """The kind of mutation, the first word of its description ("unit" for 'unit "cm" on')."""
    return description.split()[0]


def print_table(by_kind):
    """Outcomes by kind of mutation, one row per kind."""
    outcomes = sorted({o for counts in by_kind.values() for o in counts},
                      key=lambda o: (o not in ("ok", "fail"), o))
    width = max([len(o) for o in outcomes] + [6])
    print("\n" + f"{'kind':12}" + "".join(f"{o:>{width + 1}}" for o in outcomes) + "  total")
    for kind in sorted(by_kind):
        counts = by_kind[kind]
        print(f"{kind:12}" + "".join(f"{counts[o]:>{width + 1}}" for o in outcomes) +
              f"  {sum(counts.values()):5}")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", default=str(SOURCE / "build-sanitize" / "simulate"))
    parser.add_argument("--runs", type=int, default=300)
    parser.add_argument("--first", type=int, default=0, help="index of the first mutant")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--seed", default="1")
    parser.add_argument("--timeout", type=float, default=120,
                        help="seconds for each run; a longer run counts as a hang")
    parser.add_argument("--memory", type=int, default=MEMORY_MB, help="MB for each run")
    parser.add_argument("--models", nargs="*", default=sorted(SHORT_END),
                        help="main files of models/ to mutate")
    parser.add_argument("--replay", type=int, help="run this one mutant and show its output")
    parser.add_argument("--messages", action="store_true", help="list each FAIL message too")
    arguments = parser.parse_args()
    arguments.program = str(pathlib.Path(arguments.program).resolve())  # runs start elsewhere
    words = vocabulary()
    mains = [MODELS / name for name in arguments.models]
    written = WrittenFiles(arguments.program, arguments.timeout)
    common = (words, mains, arguments.timeout, True, written, arguments.memory)
    if arguments.replay is not None:
        result = run_one(arguments.program, arguments.seed, arguments.replay, *common,
                         replay=True)
        print(*result[1:], sep="\n")
        return 0 if result[1] in ("ok", "fail", "asan-deep-throw") else 1
    counts = collections.Counter()
    findings = collections.defaultdict(list)
    messages = collections.Counter()
    by_kind = collections.defaultdict(collections.Counter)
    indices = range(arguments.first, arguments.first + arguments.runs)
    with concurrent.futures.ThreadPoolExecutor(arguments.jobs) as pool:
        futures = [pool.submit(run_one, arguments.program, arguments.seed, i, *common)
                   for i in indices]
        for n, future in enumerate(concurrent.futures.as_completed(futures), 1):
            index, outcome, key, label, message, kind = future.result()
            counts[outcome] += 1
            by_kind[kind][outcome] += 1
            if outcome in ("fail", "asan-deep-throw"):
                if outcome == "asan-deep-throw":
                    print(f"[{index}] {outcome} (not a finding)\n    {label}", flush=True)
                messages[re.sub(r"\d+(\.\d+)?(e[-+]?\d+)?", "#", message)] += 1
            elif outcome != "ok":
                findings[(outcome, key)].append((index, label))
                print(f"[{index}] {outcome} {key}\n    {label}", flush=True)
            if n % 100 == 0:
                print(f"-- {n} runs: {dict(counts)}", file=sys.stderr, flush=True)
    print(f"\n{sum(counts.values())} runs (seed {arguments.seed}): " +
          ", ".join(f"{k} {v}" for k, v in sorted(counts.items())))
    print_table(by_kind)
    for (outcome, key), cases in sorted(findings.items()):
        print(f"{outcome}: {key}: {len(cases)} runs, e.g. [{cases[0][0]}] {cases[0][1]}")
    if arguments.messages:
        for message, count in messages.most_common():
            print(f"{count:6} FAIL {message}")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
