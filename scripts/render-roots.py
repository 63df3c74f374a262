#!/usr/bin/python3
"""Renders a root tube file (.vtu) to a PNG without a display: VTK reads the file and
triangulates the tubes, and a small z-buffer in NumPy shades them, seen from the side (x to the
right, y up), colour by plant.

    scripts/render-roots.py roots001.000.vtu picture.png [pixels]
"""

import sys

import numpy
import vtk
from vtk.util.numpy_support import numpy_to_vtk, vtk_to_numpy

COLOURS = numpy.array([[0.55, 0.35, 0.15], [0.15, 0.45, 0.75], [0.2, 0.6, 0.25],
                       [0.75, 0.25, 0.3]])


def triangles(source):
    reader = vtk.vtkXMLUnstructuredGridReader()
    reader.SetFileName(source)
    reader.Update()
    grid = reader.GetOutput()
    plants = grid.GetCellData().GetArray("plantID")
    points = vtk_to_numpy(grid.GetPoints().GetData()).astype(float)
    out = []
    for c in range(grid.GetNumberOfCells()):
        ids = grid.GetCell(c).GetPointIds()
        strip = [ids.GetId(k) for k in range(ids.GetNumberOfIds())]
        plant = int(plants.GetValue(c)) if plants else 0
        for k in range(len(strip) - 2):
            out.append((points[strip[k]], points[strip[k + 1]], points[strip[k + 2]], plant))
    return out


def fill(triangle, colour, depth, picture):
    """Paints the pixels of a screen triangle that lie nearer than what the picture holds."""
    size = depth.shape[0]
    xs = [s[0] for s in triangle]
    ys = [s[1] for s in triangle]
    x0, x1 = max(int(min(xs)) - 1, 0), min(int(max(xs)) + 2, size - 1)
    y0, y1 = max(int(min(ys)) - 1, 0), min(int(max(ys)) + 2, size - 1)
    if x1 < x0 or y1 < y0:
        return
    gx, gy = numpy.meshgrid(numpy.arange(x0, x1 + 1) + 0.5, numpy.arange(y0, y1 + 1) + 0.5)
    (ax, ay, az), (bx, by, bz), (cx, cy, cz) = triangle
    area = (bx - ax) * (cy - ay) - (cx - ax) * (by - ay)
    if abs(area) < 1e-12:
        return
    w1 = ((gx - ax) * (cy - ay) - (cx - ax) * (gy - ay)) / area
    w2 = ((bx - ax) * (gy - ay) - (gx - ax) * (by - ay)) / area
    w0 = 1 - w1 - w2
    # Each edge moved out by half a pixel, so that tubes thinner than a pixel still draw as
    # unbroken lines: a barycentric weight is the distance from the opposite edge over the
    # height above it, and the height is |area| / edge length.
    def grown(p, q):
        return -0.5 * numpy.hypot(q[0] - p[0], q[1] - p[1]) / abs(area)
    a, b, c = triangle
    inside = (w0 >= grown(b, c)) & (w1 >= grown(c, a)) & (w2 >= grown(a, b))
    z = w0 * az + w1 * bz + w2 * cz
    window = depth[y0:y1 + 1, x0:x1 + 1]
    nearer = inside & (z > window)
    window[nearer] = z[nearer]
    picture[y0:y1 + 1, x0:x1 + 1][nearer] = colour


def write_png(picture, target):
    size = picture.shape[0]
    image = vtk.vtkImageData()
    image.SetDimensions(size, size, 1)
    rows = (numpy.flipud(picture) * 255).astype(numpy.uint8).reshape(-1, 3)
    image.GetPointData().SetScalars(numpy_to_vtk(rows, deep=True))
    writer = vtk.vtkPNGWriter()
    writer.SetFileName(target)
    writer.SetInputData(image)
    writer.Write()


def render(source, target, size):
    faces = triangles(source)
    corners = numpy.array([p for f in faces for p in f[:3]])
    low, high = corners.min(axis=0), corners.max(axis=0)
    scale = 0.9 * size / max(high[0] - low[0], high[1] - low[1])
    offset = numpy.array([size / 2 - scale * (low[0] + high[0]) / 2,
                          size / 2 + scale * (low[1] + high[1]) / 2])
    depth = numpy.full((size, size), -numpy.inf)
    picture = numpy.ones((size, size, 3))
    light = numpy.array([0.4, 0.5, 0.77])
    for a, b, c, plant in faces:
        normal = numpy.cross(b - a, c - a)
        length = numpy.linalg.norm(normal)
        if length == 0:
            continue
        shade = 0.35 + 0.65 * abs(normal @ light) / length
        colour = COLOURS[plant % len(COLOURS)] * shade
        screen = [numpy.array([offset[0] + scale * p[0], offset[1] - scale * p[1], p[2]])
                  for p in (a, b, c)]
        fill(screen, colour, depth, picture)
    write_png(picture, target)


if __name__ == "__main__":
    render(sys.argv[1], sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 600)
