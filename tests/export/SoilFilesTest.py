"""Runs the shipped soil column and opens fem.pvd and every field file it lists with VTK's own
reader: none may give an error or a warning, and each holds the grid and the soil's arrays."""

import os
import pathlib
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

from vtk.util.numpy_support import vtk_to_numpy

from vtkfiles import check, read, report

HERE = pathlib.Path(__file__).resolve().parent
MODEL = HERE.parent.parent / "models" / "soil-column.xml"
NODES = 5 * 5 * 32  # the model's grid
ARRAYS = ["hydraulic_head", "theta", "concentration", "soluteSink", "waterSink", "Q", "potmask",
          "SaturatedConductivity", "Conductivity"]


def main():
    program = os.environ["OSTREL_PROGRAM"]
    with tempfile.TemporaryDirectory(prefix="ostrel-soil-files-") as folder:
        subprocess.run([program, str(MODEL)], cwd=folder, check=True, stdout=subprocess.DEVNULL)
        root = ElementTree.parse(os.path.join(folder, "fem.pvd")).getroot()
        entries = [(float(d.get("timestep")), d.get("file")) for d in root.iter("DataSet")]
        check(len(entries) >= 7, f"fem.pvd lists {entries}")
        check(entries[0] == (0.0, "fem000.000.vtu"), f"first entry {entries[:1]}")
        for _, name in entries:
            data = read(os.path.join(folder, name))
            check(data.GetNumberOfPoints() == NODES, f"{name}: {data.GetNumberOfPoints()} points")
            check(data.GetNumberOfCells() == 4 * 4 * 31, f"{name}: {data.GetNumberOfCells()} cells")
            for array in ARRAYS:
                values = data.GetPointData().GetArray(array)
                check(values is not None and values.GetNumberOfTuples() == NODES,
                      f"{name}: array {array}")
            theta = vtk_to_numpy(data.GetPointData().GetArray("theta"))
            check(((theta > 0.05) & (theta <= 0.4)).all(), f"{name}: theta outside its range")
            # The model's frame: x, the vertical (surface at 0) and z.
            bounds = data.GetBounds()
            check(bounds == (-2.0, 2.0, -31.0, 0.0, -2.0, 2.0), f"{name}: bounds {bounds}")
    return report()


if __name__ == "__main__":
    sys.exit(main())
