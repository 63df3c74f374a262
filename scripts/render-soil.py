#!/usr/bin/python3
"""Draws a vertical section through a soil field file (fem*.vtu) as a PNG: the nodes of the
grid's middle layer in z (or the layer nearest a given z), x to the right and y up, coloured by
one of the fields. Nodes that the file marks outside a round pot (potmask 1) stay blank.

    scripts/render-soil.py fem010.000.vtu section.png [FIELD [Z]]

FIELD is one of the file's node fields (concentration when not given; the script lists the
others when it is unknown), Z a position in cm. Needs Debian's python3-vtk9, python3-numpy and
python3-matplotlib.
"""

import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402 (the back end must be chosen first)
import numpy  # noqa: E402
import vtk  # noqa: E402
from vtk.util.numpy_support import vtk_to_numpy  # noqa: E402


def read_fields(source):
    """Node positions (n x 3) and {field name: values} of a field file."""
    reader = vtk.vtkXMLUnstructuredGridReader()
    reader.SetFileName(source)
    reader.Update()
    grid = reader.GetOutput()
    if grid.GetNumberOfPoints() == 0:
        sys.exit(f"{source}: no soil nodes in the file")
    points = vtk_to_numpy(grid.GetPoints().GetData()).astype(float)
    data = grid.GetPointData()
    fields = {data.GetArrayName(k): vtk_to_numpy(data.GetArray(k)).astype(float)
              for k in range(data.GetNumberOfArrays())}
    return points, fields


def section(points, values, mask, z):
    """The values on the layer of nodes nearest z as a 2-D array over (y, x), with the x and y
    of its columns and rows; blank (NaN) where the layer has no node or the mask puts the node outside the pot."""
    layers = numpy.unique(points[:, 2])
    layer = layers[numpy.argmin(numpy.abs(layers - z))]
    on = numpy.isclose(points[:, 2], layer)
    xs, ys = numpy.unique(points[on, 0]), numpy.unique(points[on, 1])
    picture = numpy.full((len(ys), len(xs)), numpy.nan)
    column = numpy.searchsorted(xs, points[on, 0])
    row = numpy.searchsorted(ys, points[on, 1])
    shown = values[on] if mask is None else numpy.where(mask[on] == 1, numpy.nan, values[on])
    picture[row, column] = shown
    return picture, xs, ys, layer


def edges(centres):
    """Cell edges halfway between node positions, so that each node is the centre of its cell."""
    if len(centres) == 1:
        return numpy.array([centres[0] - 0.5, centres[0] + 0.5])
    middle = (centres[1:] + centres[:-1]) / 2
    return numpy.concatenate(([2 * centres[0] - middle[0]], middle, [2 * centres[-1] - middle[-1]]))


def render(source, target, field, z):
    points, fields = read_fields(source)
    if field not in fields:
        sys.exit(f"{source}: no field '{field}'; it holds {', '.join(fields)}")
    if z is None:
        z = (points[:, 2].min() + points[:, 2].max()) / 2
    picture, xs, ys, layer = section(points, fields[field], fields.get("potmask"), z)
    width = xs[-1] - xs[0] if len(xs) > 1 else 1
    height = ys[-1] - ys[0] if len(ys) > 1 else 1
    # Tall columns get a narrow picture, wide fields a low one; the colour bar needs room too.
    aspect = min(max(height / width, 0.3), 4)
    figure, axes = plt.subplots(figsize=(2.5 + 5 / aspect ** 0.5, 1.5 + 5 * aspect ** 0.5))
    mesh = axes.pcolormesh(edges(xs), edges(ys), picture, cmap="viridis", shading="flat")
    axes.set_aspect("equal")
    axes.set_xlabel("x (cm)")
    axes.set_ylabel("y (cm), surface at 0")
    axes.set_title(f"{field} at z = {layer:g} cm\n{source}", fontsize=9)
    figure.colorbar(mesh, ax=axes, label=field)
    figure.tight_layout()
    figure.savefig(target, dpi=100)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    render(sys.argv[1], sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else "concentration",
           float(sys.argv[4]) if len(sys.argv) > 4 else None)
