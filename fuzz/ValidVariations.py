#!/usr/bin/env python3
"""Valid variations of the example models: each model of models/ and docs/tutorial/, changed in
one setting that a user may well change, run short.

Every variation is a valid model, so every run must end with exit code 0, print no "FAIL" and
write no nan or inf. Where the change should not change the simulation (the output times, an
added output module), the values that the run's table shares with the unchanged run (same name,
path and output time, the time summed as the program sums it) must also agree:

    |value - base| <= RTOL * max(|base|, FLOOR * scale)

scale being the largest |value| of that name and path in the unchanged run, so that a value
passing through 0 is not judged by its relative error alone. Exact equality is not expected:
generators cut the integration steps where values are asked, so a model asked at other times
takes other steps. Measured over two sweeps of 2100 variations of all models, the ordinary
quantities (root length, dry weights, leaf area, transpiration, contents) differ by at most 5e-3
at the 90th percentile and by 2.1e-2 at the most (a mesocotyl whose growth rate falls to 0 within
0.01 day, less than a step, ends 0.1 cm longer or shorter by where the steps fall); RTOL is
therefore 3e-2 (--rtol), FLOOR 1e-3. What differs by more is a finding. Three kinds of
quantity are measured but not judged: those that stand for where the root nodes lie (D95 and
the like, the root length of a layer: nodes are made when a root is asked, so they move with the
output times by up to one spatial integration length), the carbon balance's residual, a
difference of nearly equal numbers, and the soil's tables of its print times (D90, leachingRisk
and the like: a row at each print time, which follows the output times, interpolated between).
The summary prints, for every kind, the median, 90th percentile and largest difference, and the
quantities that differ most, so that the tolerance can be checked against the measurement.
Variations that change the model itself (planting time, spatial integration length,
integration method, field size, soil resolution) are checked for exit code, FAIL and nan only;
their difference from the unchanged run is printed as a measurement, not judged, except for the
integration method that is the default anyway (RungeKutta4 written out), which must agree.

The kinds of variation:
  times        the output's start (after 0), end and interval (0.01 to 10 days, mostly not
               dividing the run), in the defaults section and in the table's own section
  module:NAME  one output module more (table, VTU, vtp, wireframe.vtu, rasterImage, modelDump,
               garbageCollection, probeAllObjects, primeModel) with its own start and interval;
               garbage collection with the lack time of --lack-time (see below)
  planting     plantingTime of every plant after 0
  spatial      defaultSpatialIntegrationLength from 0.25 to 5 cm
  integration  integrationFunction (ForwardEuler, BackwardEuler, Heuns, RungeKutta4) on all or half
               of the variables and points that leave it to the default (no BackwardEuler on
               points: it has no form for them)
  field        the box of the environment (minCorner, maxCorner) larger or smaller
  resolution   the soil grid's resolution (values that divide the box)

Garbage collection: a model reads back in the histories of its objects (a lateral's birth place,
a node generator's first run), so a lack time shorter than the longest read-back ends or changes
the run. --lack-time gives the lack time used in the module:garbageCollection variations (default
1 day); --find-lack-time runs each model with garbage collection every day at the lack times of
--lack-times and prints, per model, the shortest one from which on every longer one ends well
and writes the table of the run without garbage collection (--full-length runs the models to
their own end). Since garbage collection keeps what the model may still read, every model ends
well and writes the same table at 0.05 days (short runs), so the variations use 1 day. Before
that, at full length, tried at 1, 2, 2.5, 3, 3.5, 4, 5, 6, 8 and 12 days (shorter ones ended
with "interpolate: extrapolation requested before table"; from these on the table was the same
as without garbage collection), a model needed:

    docs/tutorial/01-one-root, 02-branching   1 day or less     bean-roots       3 days
    docs/tutorial/03-carbon, 04-water         3.5 days          wheat-field      3 days
    docs/tutorial/05-nitrate-soil             3.5 days          maize-water      3.5 days
    bean-phosphorus                           5 days            bean-carbon      8 days
    maize-nitrate                             12 days           soil columns     0.05 (2-day runs)

Each run gets its own copy of models/ and docs/tutorial/, a time limit (--timeout seconds, times
the model's weight) and an address-space limit (--memory MB, through RLIMIT_AS). At most --jobs
runs at a time (3 by default: the machine is shared).

    fuzz/ValidVariations.py --program build/simulate --runs 3000 --jobs 3
    fuzz/ValidVariations.py --replay 17 --seed 1      # one variation again, its folder kept
    fuzz/ValidVariations.py --find-lack-time

Variation N of seed S is always the same. Findings are kept in build-variations/<class>-S-N/
(the changed files, the change and the output). The exit code is 1 if there was any finding."""

import argparse
import collections
import concurrent.futures
import math
import os
import pathlib
import random
import re
import resource
import shutil
import subprocess
import sys
import tempfile

SOURCE = pathlib.Path(__file__).resolve().parent.parent

# Main files (relative to the source folder), the day each run ends, and a weight for its time
# limit: long enough for roots, plants and soil to start, short enough to run thousands.
MODELS = {
    "models/bean-carbon.xml": (8, 1),
    "models/bean-phosphorus.xml": (8, 2),
    "models/bean-roots.xml": (10, 1),
    "models/maize-nitrate.xml": (3, 4),
    "models/maize-water.xml": (8, 2),
    "models/soil-column.xml": (2, 1),
    "models/wheat-field.xml": (10, 2),
    "models/zududer-column.xml": (2, 1),
    "docs/tutorial/01-one-root.xml": (10, 1),
    "docs/tutorial/02-branching.xml": (10, 1),
    "docs/tutorial/03-carbon.xml": (8, 1),
    "docs/tutorial/04-water.xml": (8, 2),
    "docs/tutorial/05-nitrate-soil.xml": (3, 4),
}

MODULES = ["table", "VTU", "vtp", "wireframe.vtu", "rasterImage", "modelDump",
           "garbageCollection", "probeAllObjects", "primeModel"]
KINDS = ["times"] * 4 + [f"module:{m}" for m in MODULES] + [
    "planting", "spatial", "integration", "integration", "field", "resolution"]
# Kinds after which the simulation itself is the same, so shared values must agree.
SAME_MODEL = {"times"} | {f"module:{m}" for m in MODULES}
# The rate methods that integrate a variable and, the second list, a point; "HeunsII" has only a
# form that ends the run, and "BackwardEuler" none for points.
METHODS = ["ForwardEuler", "BackwardEuler", "Heuns", "RungeKutta4"]
POINT_METHODS = ["ForwardEuler", "Heuns", "RungeKutta4"]
INTERVALS = [0.01, 0.02, 0.03, 0.05, 0.07, 0.1, 0.13, 0.25, 0.3, 0.4, 0.7, 1, 1.3, 1.5, 2,
             2.5, 3, 3.7, 5, 7, 10]

# Agreement with the unchanged run (see the top of this file and docs/outputs.md).
DEFAULT_RTOL = 3e-2
DEFAULT_FLOOR = 1e-3
# Measured, not judged: quantities that stand for where the root nodes lie (the nodes are made
# when a root is asked, so their places move with the output times by up to one spatial
# integration length), a balance residual that is a difference of nearly equal numbers, and the
# soil's tables that get a row at each of its print times (which follow the output times) and are
# interpolated between them.
PLACEMENT = re.compile(r'^"(D9\d|layer[^"]*|plantCarbonBalance|numberOfNonRootedFEMNodes|'
                       r'soluteInNonRootedFEMNodes|leachingRisk)"$')
# Lack time of the garbage collection variations (days): long enough for every model's
# read-backs now that the collection keeps them.
DEFAULT_LACK_TIME = 1

TAG = re.compile(r"<(/?)([A-Za-z][\w.]*)((?:[^>\"']|\"[^\"]*\"|'[^']*')*?)(/?)>")
NON_FINITE = re.compile(rb"(?<![A-Za-z_])[-+]?(?:nan|inf(?:inity)?)(?![A-Za-z_])", re.I)
TEXT_OUTPUTS = {".tab", ".out", ".txt", ".xml", ".vtu", ".vtp", ".vti", ".pvd"}


# ---------------------------------------------------------------- editing model text

def includes(main):
    """The files a main file reads, itself first, each once (paths relative to SOURCE)."""
    seen, todo = [], [main]
    while todo:
        path = todo.pop(0)
        if path in seen or not (SOURCE / path).exists():
            continue
        seen.append(path)
        text = (SOURCE / path).read_text()
        for name in re.findall(r'fileName="([^"]*)"', text):
            # Include paths are relative to the folder of the main file.
            todo.append(os.path.normpath(os.path.join(os.path.dirname(main), name)))
    return seen


def uncommented(text):
    """The text with comments blanked out (same length, so positions still hold)."""
    return re.sub(r"<!--.*?-->", lambda m: " " * len(m.group()), text, flags=re.S)


def block(text, name, within=(0, None)):
    """(start, body start, body end, end) of the first OstrelBase named so in the range."""
    plain = uncommented(text)
    lo, hi = within[0], len(text) if within[1] is None else within[1]
    opener = re.compile(rf'<OstrelBase\s+name="{re.escape(name)}"[^>]*?(/?)>')
    m = opener.search(plain, lo, hi)
    if not m:
        return None
    if m.group(1):
        return m.start(), m.end(), m.end(), m.end()
    depth = 1
    for t in TAG.finditer(plain, m.end(), hi):
        closing, tag, _, empty = t.groups()
        if tag != "OstrelBase" or empty:
            continue
        depth += -1 if closing else 1
        if depth == 0:
            return m.start(), m.end(), t.start(), t.end()
    return None


def set_constant(text, key, value, span, unit="day"):
    """unit is a unit, or the attributes themselves (`type="bool"`)."""
    """Sets (or adds) the constant `key` directly in the block `span`; returns the new text."""
    start, body, body_end, _ = span
    plain = uncommented(text)
    pattern = re.compile(
        rf'(<OstrelConstant\s+name="{re.escape(key)}"[^>]*>)[^<]*(</OstrelConstant>)')
    inner = [b for b in (block(text, n, (body, body_end)) for n in
                         re.findall(r'<OstrelBase\s+name="([^"]*)"', plain[body:body_end])) if b]
    for m in pattern.finditer(plain, body, body_end):
        if not any(b[0] <= m.start() < b[3] for b in inner):
            return text[:m.start()] + m.group(1) + str(value) + m.group(2) + text[m.end():]
    unit_text = f" {unit}" if unit and "=" in unit else f' unit="{unit}"' if unit else ""
    line = f'\n<OstrelConstant name="{key}"{unit_text}>{value}</OstrelConstant>'
    return text[:body] + line + text[body:]


def output_block(text, name):
    outputs = block(text, "outputParameters")
    return block(text, name, (outputs[1], outputs[2])) if outputs else None


def set_output(text, module, settings):
    """Gives the output module's section these settings, adding the section if it is missing."""
    if output_block(text, module) is None:
        outputs = block(text, "outputParameters")
        text = (text[:outputs[1]] + f'\n<OstrelBase name="{module}">\n</OstrelBase>' +
                text[outputs[1]:])
    for key, (value, unit) in settings.items():
        text = set_constant(text, key, value, output_block(text, module), unit)
    return text


def all_constants(text, key):
    plain = uncommented(text)
    return list(re.finditer(rf'(<OstrelConstant\s+name="{re.escape(key)}"[^>]*>)([^<]*)(<)', plain))


def replace_constants(text, key, new_value):
    """Every constant `key` gets new_value(old text); returns (text, count)."""
    found = all_constants(text, key)
    for m in reversed(found):
        text = text[:m.start(2)] + new_value(m.group(2)) + text[m.end(2):]
    return text, len(found)


def number(value):
    return f"{value:.6g}"


# ---------------------------------------------------------------- the variations

def vary(kind, main, files, rng, end, lack_time, every_day=False):
    """Changes `files` ({path: text}) for a variation of this kind; returns a description, or
    None when the kind does not apply to this model."""
    text = files[main]
    if kind == "times":
        # Whole days half of the time, so that many output times are shared with the run.
        start = rng.choice([rng.randint(1, int(end * 0.6)), round(rng.uniform(0.01, end * 0.6), 2)])
        stop = round(rng.uniform(start + 0.5, end), 2) if rng.random() < 0.5 else end
        interval = rng.choice(INTERVALS)
        settings = {"startTime": (number(start), "day"), "endTime": (number(stop), "day"),
                    "timeInterval": (number(interval), "day")}
        text = set_output(text, "defaults", settings)
        table = output_block(text, "table")
        if table and any(k in uncommented(text)[table[1]:table[2]]
                         for k in ('"startTime"', '"timeInterval"', '"endTime"')):
            text = set_output(text, "table", settings)
        files[main] = text
        return f"output start {start}, end {stop}, interval {interval}"
    if kind.startswith("module:"):
        module = kind.split(":", 1)[1]
        start = rng.choice([0, round(rng.uniform(0.01, end * 0.8), 2)])
        interval = rng.choice(INTERVALS[3:])
        if every_day:
            start, interval = 0, 1
        settings = {"run": ("true", 'type="bool"'), "startTime": (number(start), "day"),
                    "endTime": (number(end), "day"), "timeInterval": (number(interval), "day")}
        extra = ""
        if module == "garbageCollection":
            settings["lackTime"] = (number(lack_time), "day")
            extra = f", lack time {lack_time}"
        elif module == "probeAllObjects":
            depth = rng.randint(1, 6)
            settings["searchingDepth"] = (depth, 'type="integer"')
            extra = f", searching depth {depth}"
        elif module == "rasterImage":
            # Images of the whole box at every short interval would fill the disk.
            interval = max(interval, 0.25)
            settings["timeInterval"] = (number(interval), "day")
            size = rng.choice([0.5, 1, 2])
            settings["voxelsize"] = (number(size), "cm")
            # The module needs these three; they are not the variation.
            settings["rootDiameterScalingFactor"] = ("1", "100%")
            settings["edgeSmoothing"] = ("0.05", "cm")
            settings["substeps"] = ("2", 'unit="#" type="integer"')
            settings["includeVTKImage"] = ("true", 'type="bool"')
            settings["includeBinaryRawImage"] = (rng.choice(["true", "false"]), 'type="bool"')
            extra = f", voxel size {size}"
        files[main] = set_output(text, module, settings)
        return f"{module} from {start} every {interval}{extra}"
    if kind == "planting":
        day = rng.choice([0.25, 0.5, 1, 1.5, 2, 3])
        changed = 0
        for path in files:
            files[path], n = replace_constants(files[path], "plantingTime", lambda _: number(day))
            changed += n
        return f"plantingTime {day}" if changed else None
    if kind == "spatial":
        length = rng.choice([0.25, 0.5, 0.75, 1.5, 2, 3, 5])
        files[main], n = replace_constants(text, "defaultSpatialIntegrationLength",
                                           lambda _: number(length))
        return f"defaultSpatialIntegrationLength {length}" if n else None
    if kind == "integration":
        method = rng.choice(METHODS)
        share = rng.choice([1, 0.5])
        changed = 0
        for path in files:
            comments = [(m.start(), m.end()) for m in re.finditer(r"<!--.*?-->", files[path], re.S)]

            def give(m):
                nonlocal changed
                if (any(a <= m.start() < b for a, b in comments) or
                        "integrationFunction=" in m.group() or rng.random() >= share or
                        (m.group().startswith("<OstrelPoint") and method not in POINT_METHODS)):
                    return m.group()
                changed += 1
                return m.group() + f' integrationFunction="{method}"'
            files[path] = re.sub(r"<(?:OstrelVariable|OstrelPoint)\b(?:[^>\"/]|\"[^\"]*\")*",
                                 give, files[path])
        return f"integrationFunction {method} on {changed} variables (share {share})" \
            if changed else None
    if kind == "field":
        factor = rng.choice([0.8, 1.25, 1.5, 2])
        changed = 0
        for path in files:
            for key in ("minCorner", "maxCorner"):
                def scale(old):
                    x, y, z = (float(v) for v in old.split())
                    return f"{number(x * factor)} {number(y * factor)} {number(z * factor)}"
                files[path], n = replace_constants(files[path], key, scale)
                changed += n
        return f"box corners times {factor}" if changed else None
    if kind == "resolution":
        for path in files:
            if all_constants(files[path], "resolution"):
                # The box may stand in another file of the model than the resolution.
                corners = {}
                for key in ("minCorner", "maxCorner"):
                    found = [m for other in files.values() for m in all_constants(other, key)]
                    corners[key] = [float(v) for v in found[0].group(2).split()]
                lo, hi = corners["minCorner"], corners["maxCorner"]
                sizes = []
                for a, b in zip(lo, hi):
                    extent = b - a
                    fits = [r for r in (0.5, 1, 1.5, 2, 2.5, 3, 3.75, 4, 5, 7.5, 10)
                            if abs(extent / r - round(extent / r)) < 1e-9 and extent / r <= 40]
                    sizes.append(rng.choice(fits or [extent]))
                new = " ".join(number(s) for s in sizes)
                files[path], _ = replace_constants(files[path], "resolution", lambda _: new)
                return f"resolution {new}"
        return None
    raise ValueError(kind)


def shorten(files, main, end):
    """The unchanged model, run to `end`: the defaults' end time and any module's own."""
    text = files[main]
    text = set_output(text, "defaults", {"endTime": (number(end), "day")})
    for module in MODULES:
        span = output_block(text, module)
        if span and '"endTime"' in uncommented(text)[span[1]:span[2]]:
            text = set_output(text, module, {"endTime": (number(end), "day")})
    files[main] = text


# ---------------------------------------------------------------- running and judging

def is_sanitized(program):
    return b"__asan_init" in pathlib.Path(program).read_bytes()


def limits(program, memory_mb):
    """What limits the memory of a run before it starts: the address space of a plain build;
    a sanitizer build needs a large address space for its shadow memory and is limited by its
    resident memory instead (run_environment)."""
    if is_sanitized(program):
        return None

    def apply():
        resource.setrlimit(resource.RLIMIT_AS, (memory_mb << 20, memory_mb << 20))
    return apply


def run_environment(memory_mb):
    return dict(os.environ, ASAN_OPTIONS=f"detect_leaks=1:hard_rss_limit_mb={memory_mb}")


def run_model(program, main, files, folder, timeout, memory_mb):
    """Writes the model files into a copy of the model folders and runs it in folder/run."""
    for top in ("models", "docs/tutorial"):
        shutil.copytree(SOURCE / top, folder / top)
    for path, text in files.items():
        (folder / path).write_text(text)
    run = folder / "run"
    run.mkdir()
    try:
        done = subprocess.run([program, str(folder / main)], cwd=run, capture_output=True,
                              text=True, errors="replace", timeout=timeout,
                              env=run_environment(memory_mb),
                              preexec_fn=limits(program, memory_mb))
        return done.returncode, done.stdout, done.stderr, run
    except subprocess.TimeoutExpired as expired:
        out = expired.stdout or b""
        return "timeout", out.decode(errors="replace") if isinstance(out, bytes) else out, "", run


def constant_value(text, span, key):
    plain = uncommented(text)
    m = re.search(rf'<OstrelConstant\s+name="{re.escape(key)}"[^>]*>([^<]*)<',
                  plain[span[1]:span[2]])
    return float(m.group(1)) if m else None


def output_times(files, main, module="table"):
    """{printed time: time} of a module's output times, summed as the program sums them, so
    that a printed 9.000 that is 8.999999999999998 can be told from one that is 9."""
    text = files[main]
    settings = {"startTime": 0.0, "endTime": 0.0, "timeInterval": 0.0}
    for block_name in ("defaults", module):
        span = output_block(text, block_name)
        if span:
            for key in settings:
                value = constant_value(text, span, key)
                if value is not None:
                    settings[key] = value
    now, end, step = settings["startTime"], settings["endTime"], settings["timeInterval"]
    times = {}
    while True:
        times[f"{now:.3f}"] = now
        if now >= end or step <= 0 or len(times) > 1e6:
            return times
        now += step
        if not (end > now):
            now = end


def read_table(run):
    """{(name, path): {time text: value}} of tabled_output.tab."""
    values = collections.defaultdict(dict)
    path = run / "tabled_output.tab"
    if not path.exists():
        return values
    for line in path.read_text(errors="replace").splitlines()[1:]:
        cells = line.split("\t")
        if len(cells) < 6:
            continue
        try:
            values[(cells[0].strip(), cells[5].strip())][cells[1].strip()] = float(cells[2])
        except ValueError:
            continue
    return values


def largest_difference(base, other, floor, base_times=None, times=None):
    """The largest scaled difference over the values both tables hold at the same time, and
    where it is. Printed times that stand for different times are passed over: a root born at
    day 9 is there at 9 but not at 8.999999999999998, and both print as 9.000."""
    worst, where, shared = 0.0, "", 0
    by_name = collections.defaultdict(float)
    for key, rows in other.items():
        reference = base.get(key)
        if not reference:
            continue
        scale = max(abs(v) for v in reference.values())
        for time, value in rows.items():
            if time not in reference:
                continue
            if times is not None and (time not in times or time not in base_times or
                                      times[time] != base_times[time]):
                continue
            shared += 1
            b = reference[time]
            if not (math.isfinite(value) and math.isfinite(b)):
                continue
            bound = max(abs(b), floor * scale)
            difference = abs(value - b) / bound if bound > 0 else abs(value - b)
            by_name[key[0]] = max(by_name[key[0]], difference)
            if PLACEMENT.match(key[0]):
                continue
            if difference > worst:
                worst, where = difference, f"{key[0]} {key[1]} at {time}: {value:.8g} vs {b:.8g}"
    return worst, where, by_name


def plain(text):
    return re.sub(r"\x1b\[[0-9;]*[A-Za-z]", "", text)


def failure_message(stdout):
    lines = [line for line in plain(stdout).splitlines() if "FAIL" in line]
    return lines[-1].split("FAIL", 1)[-1].strip()[:200] if lines else ""


def non_finite(run):
    for output in sorted(run.rglob("*")):
        if output.suffix in TEXT_OUTPUTS and output.is_file() and output.stat().st_size < 200e6:
            hit = NON_FINITE.search(output.read_bytes())
            if hit:
                return f"{output.name}: {hit.group().decode()}"
    return ""


def classify(code, stdout, run):
    if code == "timeout":
        return "timeout", ""
    if isinstance(code, int) and code < 0:
        return "signal", f"signal {-code}"
    if "No space left on device" in stdout:
        return "no-space", ""  # the machine's, not the program's
    if "FAIL" in stdout:
        return "FAIL", failure_message(stdout)
    if code != 0:
        tail = plain(stdout).strip().splitlines()[-1:] or [""]
        return "exit-code", f"exit code {code}: {tail[0][:120]}"
    hit = non_finite(run)
    if hit:
        return "nonfinite", hit
    return "ok", ""


def variation(seed, index, mains):
    """(main, kind) of variation `index` of `seed`: the kinds in turn, the models at random."""
    rng = random.Random(f"{seed}/{index}")
    return rng, rng.choice(mains), KINDS[index % len(KINDS)]


class Sweep:
    def __init__(self, arguments):
        self.a = arguments
        self.a.program = str(pathlib.Path(self.a.program).resolve())
        self.bases = {}

    def end(self, main):
        """The day a run of this model ends: short, or with --full-length the model's own."""
        if not self.a.full_length:
            return MODELS[main][0]
        text = (SOURCE / main).read_text()
        return constant_value(text, output_block(text, "defaults"), "endTime")

    def base(self, main):
        """The table of the unchanged model run short (once per main file)."""
        if main not in self.bases:
            end, weight = self.end(main), MODELS[main][1]
            files = {path: (SOURCE / path).read_text() for path in includes(main)}
            shorten(files, main, end)
            with tempfile.TemporaryDirectory(prefix="ostrel-base-") as scratch:
                code, stdout, _, run = run_model(self.a.program, main, files,
                                                 pathlib.Path(scratch), self.a.timeout * weight,
                                                 self.a.memory)
                outcome, key = classify(code, stdout, run)
                if outcome != "ok":
                    raise SystemExit(f"the unchanged {main} does not run: {outcome} {key}")
                self.bases[main] = read_table(run), output_times(files, main)
        return self.bases[main]

    def one(self, index, keep=False, kind=None, main=None, lack_time=None, every_day=False):
        rng, chosen, chosen_kind = variation(self.a.seed, index, self.a.models)
        kind = kind or chosen_kind
        # A kind that does not apply to the model drawn (a soil resolution in a model without
        # soil) draws another model.
        for attempt in range(30):
            if attempt:
                chosen = rng.choice(self.a.models)
            current = main or chosen
            end, weight = self.end(current), MODELS[current][1]
            files = {path: (SOURCE / path).read_text() for path in includes(current)}
            original = dict(files)
            shorten(files, current, end)
            description = vary(kind, current, files, rng, end,
                               self.a.lack_time if lack_time is None else lack_time, every_day)
            if description is not None or main:
                break
        main = current
        if description is None:
            return index, main, kind, "n/a", "", "", 0.0, {}
        with tempfile.TemporaryDirectory(prefix="ostrel-variation-") as scratch:
            folder = pathlib.Path(scratch)
            code, stdout, stderr, run = run_model(self.a.program, main, files, folder,
                                                  self.a.timeout * weight, self.a.memory)
            outcome, key = classify(code, stdout, run)
            worst, by_name = 0.0, {}
            if outcome == "ok":
                base, base_times = self.base(main)
                worst, where, by_name = largest_difference(base, read_table(run), self.a.floor,
                                                           base_times, output_times(files, main))
                strict = kind in SAME_MODEL or description.startswith("integrationFunction "
                                                                       "RungeKutta4 on")
                if strict and worst > self.a.rtol:
                    outcome, key = "disagrees", where
            if keep or outcome not in ("ok",):
                name = f"{'replay' if keep else outcome}-{self.a.seed}-{index}"
                if every_day:
                    name = f"lack-{pathlib.Path(main).stem}-{lack_time:g}"
                target = SOURCE / "build-variations" / name
                shutil.rmtree(target, ignore_errors=True)
                target.mkdir(parents=True)
                for path, text in files.items():
                    if text != original[path] or path == main:
                        (target / pathlib.Path(path).name).write_text(text)
                (target / "change.txt").write_text(
                    f"{main}: {kind}: {description}\nrun to day {end}\nreplay: "
                    f"fuzz/ValidVariations.py --seed {self.a.seed} --replay {index}\n"
                    f"{outcome} {key}\n")
                (target / "output.txt").write_text(plain(stdout) + "\n--- stderr\n" + stderr)
                if keep:
                    shutil.copytree(run, target / "run")
        return index, main, kind, outcome, key, description, worst, by_name


def find_lack_times(sweep):
    """Per model, the lack times of garbage collection (every day) that end well and agree."""
    times = sweep.a.lack_times
    for main in sweep.a.models:
        end = sweep.end(main)
        with concurrent.futures.ThreadPoolExecutor(sweep.a.jobs) as pool:
            futures = {lack: pool.submit(sweep.one, i, kind="module:garbageCollection", main=main,
                                         lack_time=lack, every_day=True)
                       for i, lack in enumerate(times) if lack < end}
            results = {lack: f.result() for lack, f in futures.items()}
        line = [f"{lack}:{results[lack][3]}({results[lack][6]:.1e})" for lack in sorted(results)]
        failing = [results[lack] for lack in sorted(results) if results[lack][3] != "ok"]
        # The shortest lack time from which on every longer one ends well and agrees.
        shortest = None
        for lack in sorted(results, reverse=True):
            if results[lack][3] != "ok":
                break
            shortest = lack
        print(f"{main}: shortest safe lack time {shortest} days (run to day {end}); "
              + " ".join(line), flush=True)
        if failing:
            print(f"    at the longest failing one: {failing[-1][3]} {failing[-1][4]}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", default=str(SOURCE / "build" / "simulate"))
    parser.add_argument("--runs", type=int, default=100)
    parser.add_argument("--first", type=int, default=0, help="index of the first variation")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--seed", default="1")
    parser.add_argument("--timeout", type=float, default=120,
                        help="seconds for each run, times the model's weight")
    parser.add_argument("--memory", type=int, default=4096, help="address space of a run, MB")
    parser.add_argument("--rtol", type=float, default=DEFAULT_RTOL)
    parser.add_argument("--floor", type=float, default=DEFAULT_FLOOR)
    parser.add_argument("--lack-time", type=float, default=DEFAULT_LACK_TIME,
                        help="lack time (days) of the garbage collection variations")
    parser.add_argument("--models", nargs="*", default=sorted(MODELS))
    parser.add_argument("--quantities", type=int, default=30,
                        help="how many of the most differing quantities to list")
    parser.add_argument("--kinds", nargs="*", help="only these kinds of variation")
    parser.add_argument("--replay", type=int, help="run this one variation and keep its folder")
    parser.add_argument("--find-lack-time", action="store_true")
    parser.add_argument("--lack-times", type=float, nargs="*",
                        default=[0.05, 0.1, 0.25, 0.5, 1, 2, 4, 8, 16, 32, 64],
                        help="lack times (days) that --find-lack-time tries")
    parser.add_argument("--full-length", action="store_true",
                        help="run the models to their own end, not short")
    arguments = parser.parse_args()
    sweep = Sweep(arguments)
    if arguments.find_lack_time:
        find_lack_times(sweep)
        return 0
    if arguments.replay is not None:
        result = sweep.one(arguments.replay, keep=True)
        print(*result[1:7], sep="\n")
        return 0 if result[3] in ("ok", "n/a") else 1
    indices = [i for i in range(arguments.first, arguments.first + arguments.runs)
               if not arguments.kinds or KINDS[i % len(KINDS)] in arguments.kinds]
    counts = collections.defaultdict(collections.Counter)
    differences = collections.defaultdict(list)
    quantities = collections.defaultdict(list)
    findings = collections.defaultdict(list)
    with concurrent.futures.ThreadPoolExecutor(arguments.jobs) as pool:
        futures = [pool.submit(sweep.one, i) for i in indices]
        for n, future in enumerate(concurrent.futures.as_completed(futures), 1):
            try:
                result = future.result()
            except Exception as error:  # a full disk, or a fault of this script: the sweep goes on
                print(f"script error: {error!r}", flush=True)
                counts["script"]["error"] += 1
                continue
            index, model, kind, outcome, key, description, difference, by_name = result
            counts[kind][outcome] += 1
            if kind in SAME_MODEL:
                for name, d in by_name.items():
                    quantities[(model, name)].append(d)
            if outcome in ("ok", "disagrees"):
                differences[kind].append(difference)
            if outcome not in ("ok", "n/a", "no-space"):
                general = re.sub(r"\d+(\.\d+)?(e[-+]?\d+)?", "#", key)[:150]
                findings[(outcome, general)].append((index, model, kind, description, key))
                print(f"[{index}] {outcome} {model} {kind}: {description}\n    {key}", flush=True)
            if n % 50 == 0:
                print(f"-- {n} runs", file=sys.stderr, flush=True)
    print(f"\n{sum(sum(c.values()) for c in counts.values())} variations (seed "
          f"{arguments.seed}, rtol {arguments.rtol}, lack time {arguments.lack_time}):")
    print("  (differences from the unchanged run: median / 90th percentile / largest of the "
          "runs that ended well)")
    for kind in list(dict.fromkeys(KINDS)) + ["script"]:
        if kind in counts:
            d = sorted(differences[kind]) or [0.0]
            print(f"  {kind:26} " + ", ".join(f"{k} {v}" for k, v in sorted(counts[kind].items()))
                  + f"; {d[len(d) // 2]:.1e} / {d[int(len(d) * 0.9)]:.1e} / {d[-1]:.1e}")
    print("  quantities that differ most where the model is the same (model, name: runs, "
          "90th percentile / largest):")
    ranked = sorted(quantities.items(), key=lambda q: -max(q[1]))
    for (model, name), d in ranked[:arguments.quantities]:
        d = sorted(d)
        print(f"    {model} {name}: {len(d)}, {d[int(len(d) * 0.9)]:.1e} / {d[-1]:.1e}")
    for (outcome, general), cases in sorted(findings.items(), key=lambda f: -len(f[1])):
        models = sorted({c[1] for c in cases})
        index, model, kind, description, key = cases[0]
        print(f"{len(cases):5} {outcome}: {general}\n      models {', '.join(models)}; "
              f"e.g. [{index}] {model} {kind}: {description}")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
