"""The nitrate tables that both soil models fill below "soil" at their print times, read from a
model dump and checked against the closed form of a uniform column without roots, 31 cm deep."""

import xml.etree.ElementTree as ElementTree

NAMES = ["D90", "numberOfNonRootedFEMNodes", "soluteInNonRootedFEMNodes", "leachingRisk"]
DEPTH = 31.0  # cm of soil: nodes from 0 to -31 cm
# Van Genuchten water content at the starting head of -100 cm (alpha 0.01/cm, n 2, m 1/2).
THETA_START = 0.05 + (0.4 - 0.05) * (1 + (0.01 * 100) ** 2) ** -0.5
NITRATE_START = 0.1  # umol/ml


def read(dump):
    """{name: {time: value}} of the soil's nitrate tables in a model dump."""
    out = {}
    for element in ElementTree.parse(dump).getroot().iter("OstrelTable"):
        name = element.get("name_column2")
        if name in NAMES:
            numbers = [float(v) for v in element.text.split()]
            out[name] = dict(zip(numbers[0::2], numbers[1::2]))
    return out


def check(tables, times, surface, failures):
    """The column has no roots: every tetrahedron is free of a root sink, and at the start all
    the nitrate, uniform in water and soil, is dissolved in them. `surface` is the column's
    cross-section (cm2)."""
    if sorted(tables) != sorted(NAMES) or any(sorted(t) != times for t in tables.values()):
        failures.append(f"soil tables {sorted(tables)} without a row at each of {times}")
        return
    if any(v != 1 for v in tables["numberOfNonRootedFEMNodes"].values()):
        failures.append("a column without roots has rooted tetrahedra")
    solute = tables["soluteInNonRootedFEMNodes"][0]
    expected = surface * DEPTH * THETA_START * NITRATE_START
    if abs(solute - expected) > 1e-3 * expected:
        failures.append(f"nitrate at the start {solute} umol, not {expected}")
    # 90 % of a uniform column lies above 0.9 x 31 = 27.9 cm: in the cell from 27 to 28 cm.
    if not -28 <= tables["D90"][0] <= -27:
        failures.append(f"D90 at the start {tables['D90'][0]}")
    # The rain brings ten times the soil's concentration into the top: D90 rises.
    if not tables["D90"][5] > tables["D90"][0]:
        failures.append(f"D90 {tables['D90'][5]} after the rain, {tables['D90'][0]} before")
    # Weighted by depth, the uniform nitrate's mean depth is half the column's, 15.5 cm, give or
    # take the 1 cm over which each tetrahedron counts at one corner.
    depth = tables["leachingRisk"][0] / solute
    if not 14.5 <= depth <= 16.5:
        failures.append(f"mean depth of the nitrate {depth} cm")
