#!/usr/bin/env python3
"""Compares loading the analysis model with VTK's reader of the same mesh in the same run.

    python3 bench/compare_loading_vtk.py [path/to/bench_project_loading]

Runs the Google Benchmark program for our time of BM_ReadModelAndProperties (the model of 1,000,002
tetrahedra and 333,334 triangles read into a field, then its six solid and six shell properties into cell
data), builds the same mesh with the same six cell-data arrays in VTK, writes it as an uncompressed binary
".vtu" (raw appended data), times vtkXMLUnstructuredGridReader on it and prints the ratio VTK time / our time. The CT volume
figures of the benchmark program are printed beside the time of decompressing the same slices alone.
Skips cleanly (exit 0) when VTK is not installed.

Both sides run on the same number of threads: KZ_THREADS, else every processor (kz_compare.both_threads sets ours,
VTK's, OpenCV's and the OpenMP/BLAS pools); the first line printed states them.
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kz_compare  # noqa: E402

CELLS = 166667  # six tetrahedra and two triangles a cell, as the benchmark's model


def our_times(bench):
    """Our medians in ms by benchmark name."""
    return {k: v * 1e3 for k, v in kz_compare.our_medians(bench).items()}


def build_grid(vtk, numpy_support, np):
    nz = CELLS
    k, j, i = np.meshgrid(np.arange(nz + 1), np.arange(2), np.arange(2), indexing="ij")
    pts = np.stack([i.ravel(), j.ravel(), k.ravel()], axis=1).astype(np.float32)  # node 4k + 2j + i

    def corner(v, cell):
        return 4 * cell + (v & 1) + 2 * ((v >> 1) & 1) + 4 * ((v >> 2) & 1)

    cell = np.arange(nz, dtype=np.int64)
    table = [(0, 1, 3, 7), (0, 1, 5, 7), (0, 2, 3, 7), (0, 2, 6, 7), (0, 4, 5, 7), (0, 4, 6, 7)]
    tets = np.stack([np.stack([corner(v, cell) for v in t], axis=1) for t in table], axis=1).reshape(-1, 4)
    tris = np.stack([np.stack([corner(v, cell) for v in t], axis=1) for t in [(0, 2, 6), (0, 4, 6)]],
                    axis=1).reshape(-1, 3)
    ntet, ntri = tets.shape[0], tris.shape[0]
    conn = np.concatenate([tets.ravel(), tris.ravel()]).astype(np.int64)
    offsets = np.concatenate([np.arange(0, 4 * ntet + 1, 4), 4 * ntet + np.arange(3, 3 * ntri + 1, 3)])
    types = np.concatenate([np.full(ntet, vtk.VTK_TETRA), np.full(ntri, vtk.VTK_TRIANGLE)]).astype(np.uint8)
    grid = vtk.vtkUnstructuredGrid()
    points = vtk.vtkPoints()
    points.SetData(numpy_support.numpy_to_vtk(pts, deep=True))
    grid.SetPoints(points)
    cells = vtk.vtkCellArray()
    cells.SetData(numpy_support.numpy_to_vtkIdTypeArray(offsets.astype(np.int64), deep=True),
                  numpy_support.numpy_to_vtkIdTypeArray(conn, deep=True))
    grid.SetCells(numpy_support.numpy_to_vtk(types, deep=True, array_type=vtk.VTK_UNSIGNED_CHAR), cells)
    for n, name in enumerate(["yangu", "poisson", "rinkai", "koufuku", "kanwa", "mitsudo"]):
        a = numpy_support.numpy_to_vtk((np.arange(ntet + ntri) % 997 + n).astype(np.float32), deep=True)
        a.SetName(name)
        grid.GetCellData().AddArray(a)
    return grid, ntet, ntri


def best_ms(fn):
    """The peer's median in ms by the shared rule."""
    return kz_compare.peer_median(fn)[0] * 1e3


def main():
    # both sides on the same threads: KZ_THREADS, else every processor
    threads = kz_compare.both_threads(None)
    kz_compare.say_threads(threads, 'VTK')
    try:
        import numpy as np
        import vtk
        from vtk.util import numpy_support
    except ImportError:
        # the Debian package lives in the system interpreter, which may not be the first python3 on PATH
        from kz_compare import rerun_with_system_python
        rc = rerun_with_system_python(__file__)
        if rc is not None:
            return rc
        print("VTK's Python package (python3-vtk9) is not installed: comparison skipped")
        return 0
    here = os.path.dirname(os.path.abspath(__file__))
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build", "release", "bench",
                                                               "bench_project_loading")
    if not os.path.exists(bench):
        print(f"benchmark program not found: {bench}")
        return 1
    ours = our_times(bench)
    grid, ntet, ntri = build_grid(vtk, numpy_support, np)
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "model.vtu")
        w = vtk.vtkXMLUnstructuredGridWriter()
        w.SetFileName(path)
        w.SetInputData(grid)
        w.SetDataModeToAppended()  # raw binary, not base64: the fastest form of the format to read
        w.EncodeAppendedDataOff()
        w.SetCompressorTypeToNone()
        w.Write()

        def read():
            r = vtk.vtkXMLUnstructuredGridReader()
            r.SetFileName(path)
            r.Update()
            out = r.GetOutput()
            assert out.GetNumberOfCells() == ntet + ntri
            return out

        vtk_ms = best_ms(read)
    model = ours["BM_ReadModelAndProperties"]
    print(f"model: {ntet} tetrahedra, {ntri} triangles, six cell-data arrays")
    print(f"  ours (field, group and cell data)  {model:9.1f} ms")
    print(f"  VTK vtkXMLUnstructuredGridReader   {vtk_ms:9.1f} ms")
    kz_compare.row("model load", model / 1e3, "vtkXMLUnstructuredGridReader", vtk_ms / 1e3)
    for mode, what in (("0", "crop box"), ("1", "whole volume")):
        ct, alone = ours[f"BM_ReadCtm/{mode}"], ours[f"BM_UncompressSlices/{mode}"]
        print(f"CT 512x512x300, {what}: {ct:7.1f} ms, slices decompressed alone {alone:7.1f} ms, "
              f"the load {ct / alone:4.2f} times the decompression")
    return 0


if __name__ == "__main__":
    sys.exit(main())
