#!/usr/bin/python3
"""Compares copy_faceextend's merged outer surface with VTK's vtkDataSetSurfaceFilter in the same run and on
the same cells: the two selected groups (two thirds) of a model of about 1,000,000 tetrahedra, as
bench_face_copies wrote them (raw files from a fixed grid).

    /usr/bin/python3 bench/compare_face_copies_vtk.py [path/to/bench_face_copies]

Runs our benchmark (which writes the data into a temporary folder), then VTK on the same tetrahedra, and
prints both times, the ratio against the target (ours at least as fast) and both face counts. Skips cleanly
(exit 0) when VTK or numpy is missing.

Both sides run on the same number of threads: KZ_THREADS, else every processor (kz_compare.both_threads sets ours,
VTK's, OpenCV's and the OpenMP/BLAS pools); the first line printed states them.
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kz_compare  # noqa: E402


def main():
    # both sides on the same threads: KZ_THREADS, else every processor
    threads = kz_compare.both_threads(None)
    kz_compare.say_threads(threads, 'VTK')
    try:
        import numpy as np
        import vtk
        from vtk.util import numpy_support
    except ImportError as e:
        print(f"skipped: {e}")
        return 0
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join("build", "release", "bench", "bench_face_copies")
    if not os.path.exists(bench):
        print(f"skipped: {bench} not built")
        return 0

    with tempfile.TemporaryDirectory() as data:
        os.environ["KZ_BENCH_DATA"] = data
        ours = kz_compare.our_medians(bench, filter_regex="BM_Merged")
        pts = np.fromfile(os.path.join(data, "points.f32"), dtype=np.float32).reshape(-1, 3)
        tets = np.fromfile(os.path.join(data, "tets.i64"), dtype=np.int64)
        our_faces = int(np.fromfile(os.path.join(data, "ours.i64"), dtype=np.int64)[0])

    grid = vtk.vtkUnstructuredGrid()
    vp = vtk.vtkPoints()
    vp.SetData(numpy_support.numpy_to_vtk(pts, deep=True))
    grid.SetPoints(vp)
    cells = vtk.vtkCellArray()
    cells.SetData(numpy_support.numpy_to_vtkIdTypeArray(np.arange(0, len(tets) + 1, 4, dtype=np.int64), deep=True),
                  numpy_support.numpy_to_vtkIdTypeArray(tets.copy(), deep=True))
    grid.SetCells(vtk.VTK_TETRA, cells)

    surf = vtk.vtkDataSetSurfaceFilter()
    surf.SetInputData(grid)

    def run():
        surf.Modified()
        surf.Update()
    vtk_ms = kz_compare.peer_median(run)[0] * 1e3
    vtk_faces = surf.GetOutput().GetNumberOfCells()

    ours_ms = ours["BM_Merged"] * 1e3
    print(f"VTK vtkDataSetSurfaceFilter, {len(tets) // 4} tetrahedra: {vtk_ms:.0f} ms, {vtk_faces} faces")
    print(f"ours, copy_faceextend merged: {ours_ms:.0f} ms, {our_faces} faces")
    kz_compare.row("merged outer surface", ours_ms / 1e3, "vtkDataSetSurfaceFilter", vtk_ms / 1e3)
    return 0


if __name__ == "__main__":
    sys.exit(main())
