"""What the tests of our VTK files share: they collect their failures, and read each file with
VTK's own reader for its ending, which must give no error or warning and print nothing."""

import os

import vtk

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


# Whatever VTK would print is collected here: any error or warning fails the test.
messages = vtk.vtkStringOutputWindow()
vtk.vtkOutputWindow.SetInstance(messages)


READERS = {
    ".vtu": vtk.vtkXMLUnstructuredGridReader,
    ".vtp": vtk.vtkXMLPolyDataReader,
    ".vti": vtk.vtkXMLImageDataReader,
}


def read(path):
    reader = READERS[os.path.splitext(path)[1]]()
    reader.SetFileName(path)
    events = []
    for kind in ("ErrorEvent", "WarningEvent"):
        reader.AddObserver(kind, lambda _object, event: events.append(event))
    before = len(messages.GetOutput())
    reader.Update()
    printed = messages.GetOutput()[before:]
    check(not events and not printed, f"{path}: {events} {printed}")
    check(reader.GetErrorCode() == 0, f"{path}: reader error {reader.GetErrorCode()}")
    return reader.GetOutput()


def report():
    """Prints the failures; the exit code."""
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0
