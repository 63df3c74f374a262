"""Opens every visualisation file that the sample writer makes with VTK's own readers, and
compares the geometry with the closed forms that it writes into the value table."""

import math
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

import numpy
from vtk.util.numpy_support import vtk_to_numpy

import vtkfiles
from vtkfiles import check, report


def read(path):
    data = vtkfiles.read(path)
    check(data.GetNumberOfPoints() > 0, f"{path}: no points")
    return data


def listed(collection):
    """The files a collection names; it must be well-formed XML."""
    root = ElementTree.parse(collection).getroot()
    return [(float(d.get("timestep")), d.get("file")) for d in root.iter("DataSet")]


def table(path):
    rows = {}
    with open(path) as text:
        next(text)
        for line in text:
            fields = line.rstrip("\n").split("\t")
            if len(fields) >= 3:
                rows[(fields[0].strip().strip('"'), float(fields[1]))] = float(fields[2])
    return rows


def line_lengths(data):
    """The length of every cell, from its points."""
    points = vtk_to_numpy(data.GetPoints().GetData()).astype(float)
    total = 0.0
    for c in range(data.GetNumberOfCells()):
        ids = data.GetCell(c).GetPointIds()
        chain = [points[ids.GetId(k)] for k in range(ids.GetNumberOfIds())]
        total += sum(numpy.linalg.norm(b - a) for a, b in zip(chain, chain[1:]))
    return total


def check_run(directory, times):
    rows = table(os.path.join(directory, "tabled_output.tab"))
    length = rows[("sampleRootLength", 0.0)]
    volume = rows[("sampleRootVolume", 0.0)]
    collections = [f for f in os.listdir(directory) if f.endswith(".pvd")]
    check(len(collections) >= 4, f"{directory}: collections {collections}")
    for collection in collections:
        entries = listed(os.path.join(directory, collection))
        check([t for t, _ in entries] == times, f"{collection}: times {entries}")
        for t, name in entries:
            data = read(os.path.join(directory, name))
            if name.endswith(".vtp") or name.endswith(".wireframe.vtu"):
                check(abs(line_lengths(data) - length) < 1e-3,
                      f"{name}: lines {line_lengths(data)} against {length}")
                segments = vtk_to_numpy(data.GetPointData().GetArray("lineSegmentLength"))
                check(abs(segments.sum() - length) < 1e-3, f"{name}: lineSegmentLength sum")
            elif name.endswith(".vti"):
                spacing = data.GetSpacing()
                voxel = spacing[0] * spacing[1] * spacing[2]
                image = vtk_to_numpy(data.GetPointData().GetArray("rootDiameter"))
                check(abs(image.sum() * voxel - volume) < 0.05 * volume,
                      f"{name}: voxel volume {image.sum() * voxel} against {volume}")
                dims = data.GetDimensions()
                origin = data.GetOrigin()
                stem = name[: -len(".vti")]
                raws = [f for f in os.listdir(directory)
                        if f.startswith(stem + "_dim_xyz_") and f.endswith(".raw")]
                check(len(raws) == 1, f"{name}: raw files {raws}")
                if raws:
                    check(f"_dim_xyz_{dims[0]},{dims[1]},{dims[2]}_" in raws[0], f"{raws[0]}: dims")
                    raw = numpy.fromfile(os.path.join(directory, raws[0]), dtype="<f4")
                    check(raw.size == image.size, f"{raws[0]}: {raw.size} values")
                    if raw.size == image.size:
                        check(numpy.allclose(raw, image, rtol=1e-5, atol=1e-7),
                              f"{raws[0]} differs from {name}")
                    corner = raws[0].split("_ori_xyz_")[1][: -len(".raw")].split(",")
                    check(numpy.allclose([float(c) for c in corner], origin), f"{raws[0]}: origin")
            elif name.startswith("roots"):
                # A tube between each ring and the next of its root; the shoot discs.
                check(data.GetNumberOfCells() > 0, f"{name}: no cells")
            else:
                # A depletion-zone file: the tubes widened to the zone radius of 0.3 cm.
                bounds = data.GetBounds()
                check(bounds[1] - bounds[0] > 0.5, f"{name}: bounds {bounds}")


def main():
    program = os.environ["OSTREL_TESTS_PROGRAM"]
    with tempfile.TemporaryDirectory() as directory:
        environment = dict(os.environ, OSTREL_SAMPLE_DIR=directory)
        subprocess.run([program, "--gtest_filter=VisualSample.*"], env=environment, check=True,
                       stdout=subprocess.DEVNULL)
        check_run(directory, [0.0, 0.5])
        # Stopped by SIGTERM after the first output time: every file still opens.
        sigterm = os.path.join(directory, "sigterm")
        for collection in ["visualisationRoots.pvd", "visualisationRoots.polylines.pvd",
                           "rasterImage.pvd"]:
            entries = listed(os.path.join(sigterm, collection))
            check([t for t, _ in entries] == [0.0], f"sigterm {collection}: {entries}")
            for _, name in entries:
                read(os.path.join(sigterm, name))
    return report()


if __name__ == "__main__":
    sys.exit(main())
