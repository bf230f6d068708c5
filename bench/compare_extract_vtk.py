#!/usr/bin/python3
"""Compares the extraction tool's selections (bench/bench_extract) with VTK's counterparts on the same grid
(55^3 unit cubes of six tetrahedra, 998,250 cells), in the same run: vtkExtractGeometry with a vtkSphere of
radius 10 and with a vtkBox of 20 x 20 x 20 turned by 30 degrees about z, both around the grid's centre, and
vtkStaticPointLocator's FindClosestNPoints (1,000) on the cell centres (centres and locator built in the
timing, as our execute gathers the centres anew); and numpy's argpartition and argsort of the part (the 1,000
largest in value order, as ours sorts the values only as far as the 1,000 reach) and a mask (values
in [200, 300]) on the equivalent stresses that bench_extract gives its solids, the masked solids put in value order
with their node numbers taken, as our selection record holds them.

The radius and box rows are not the same selection on both sides: vtkExtractGeometry (inside, boundary cells off)
keeps the cells whose corners all lie inside the shape (21,168 and 40,470 cells), ours the solids whose centre does
(25,044 and 48,720), as the extraction tool is meant to; VTK evaluates the shape at every node and builds an output
grid of the cells it keeps, ours gathers every solid's centre, tests it and writes the selection record.

    /usr/bin/python3 bench/compare_extract_vtk.py [path/to/bench_extract]

Prints both times and VTK/ours for each tool, and numpy/ours for the value tools (target: at least 1). Skips cleanly (exit 0) when VTK or numpy
is not installed.

Both sides run on the same number of threads: the VTK rows on KZ_THREADS, else every processor
(kz_compare.both_threads sets ours, VTK's, OpenCV's and the OpenMP/BLAS pools); the numpy rows on one thread on
both sides (numpy's loops run on one); the first lines printed state them. Both sides are timed by the same rule:
kz_compare.RUNS warm runs, the median (the peer's first run untimed).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kz_compare import rerun_with_system_python  # noqa: E402
import kz_compare  # noqa: E402

CUBES = 55
C = CUBES / 2.0


def our_times(bench, filter_regex, threads):
    """Our medians in ms of the benchmarks matching filter_regex, on `threads` threads."""
    return {name: t * 1e3 for name, t in kz_compare.our_medians(bench, filter_regex=filter_regex,
                                                                 threads=threads).items()}


def tets(np, nx, ny, nz, first=0):
    """Node coordinates (x fastest) and the six tetrahedra per cube of the benchmarks' grid of nx x ny x nz unit
    cubes, node numbers from first."""
    k, j, i = np.meshgrid(np.arange(nz + 1), np.arange(ny + 1), np.arange(nx + 1), indexing="ij")
    pts = np.stack([i.ravel(), j.ravel(), k.ravel()], axis=1).astype(np.float32)
    ck, cj, ci = np.meshgrid(np.arange(nz), np.arange(ny), np.arange(nx), indexing="ij")
    ci, cj, ck = ci.ravel(), cj.ravel(), ck.ravel()

    def vid(a, b, c):
        return first + a + (nx + 1) * (b + (ny + 1) * c)

    corner = [vid(ci, cj, ck), vid(ci + 1, cj, ck), vid(ci + 1, cj + 1, ck), vid(ci, cj + 1, ck),
              vid(ci, cj, ck + 1), vid(ci + 1, cj, ck + 1), vid(ci + 1, cj + 1, ck + 1), vid(ci, cj + 1, ck + 1)]
    ring = [1, 2, 3, 7, 4, 5, 1]
    cells = np.stack([np.stack([corner[0], corner[ring[t]], corner[ring[t + 1]], corner[6]], axis=1)
                      for t in range(6)], axis=1).reshape(-1, 4).astype(np.int64)
    return pts, cells


def unstructured(np, vtk, numpy_support, pts, cells):
    ug = vtk.vtkUnstructuredGrid()
    p = vtk.vtkPoints()
    p.SetData(numpy_support.numpy_to_vtk(pts, deep=True))
    ug.SetPoints(p)
    arr = vtk.vtkCellArray()
    arr.SetData(numpy_support.numpy_to_vtkIdTypeArray(np.arange(0, 4 * len(cells) + 1, 4, dtype=np.int64), deep=True),
                numpy_support.numpy_to_vtkIdTypeArray(cells.ravel().copy(), deep=True))
    ug.SetCells(vtk.VTK_TETRA, arr)
    return ug


def grid(np, vtk, numpy_support):
    """The benchmarks' grid as a VTK unstructured grid, and its tetrahedra's node numbers."""
    pts, cells = tets(np, CUBES, CUBES, CUBES)
    return unstructured(np, vtk, numpy_support, pts, cells), cells


def timed(fn):
    t, r = kz_compare.peer_median(fn)
    return t * 1e3, r


def main():
    # both sides on the same threads: KZ_THREADS, else every processor
    threads = kz_compare.both_threads(None)
    kz_compare.say_threads(threads, 'VTK, for the VTK rows')
    print("threads for the numpy rows: ours 1; numpy 1 (its loops run on one)")
    try:
        import numpy as np
        import vtk
        from vtk.util import numpy_support
    except ImportError as e:
        code = rerun_with_system_python(__file__)
        if code is not None:
            return code
        print(f"skipped: {e}")
        return 0
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join("build", "release", "bench", "bench_extract")
    if not os.path.exists(bench):
        print(f"skipped: {bench} not built (bash scripts/run.sh builds it)")
        return 0
    ug, cells = grid(np, vtk, numpy_support)

    def extract(fn):
        f = vtk.vtkExtractGeometry()
        f.SetInputData(ug)
        f.SetImplicitFunction(fn)
        f.ExtractInsideOn()
        f.Update()
        return f.GetOutput().GetNumberOfCells()

    sphere = vtk.vtkSphere()
    sphere.SetCenter(C, C, C)
    sphere.SetRadius(10)
    box = vtk.vtkBox()
    box.SetBounds(-10, 10, -10, 10, -10, 10)
    turn = vtk.vtkTransform()  # world -> box frame: the inverse of the box's placement
    turn.RotateZ(-30)
    turn.Translate(-C, -C, -C)
    box.SetTransform(turn)

    def nearest():
        centres = vtk.vtkCellCenters()
        centres.SetInputData(ug)
        centres.Update()
        loc = vtk.vtkStaticPointLocator()
        loc.SetDataSet(centres.GetOutput())
        loc.BuildLocator()
        ids = vtk.vtkIdList()
        loc.FindClosestNPoints(1000, (C, C, C), ids)
        return ids.GetNumberOfIds()

    theirs = {"Nearest1000": timed(nearest), "Radius10": timed(lambda: extract(sphere)),
              "TurnedBox20": timed(lambda: extract(box))}
    n = 6 * CUBES ** 3
    stress = ((np.arange(n, dtype=np.int64) * 7919) % 1000003).astype(np.float32) / np.float32(1000)
    def stress_range():
        # the same work as ours: the solids in [200, 300] in value order, with their node numbers
        idx = np.nonzero((stress >= 200) & (stress <= 300))[0]
        idx = idx[np.argsort(stress[idx], kind="stable")]
        return len(cells[idx])

    def largest():
        # the same work as ours: the 1,000 largest found without sorting the rest, then put in value order
        idx = np.argpartition(stress, len(stress) - 1000)[-1000:]
        return len(idx[np.argsort(stress[idx])])

    theirs_np = {"LargestStress1000": timed(largest),
                 "StressRange": timed(stress_range)}
    numpy_rows = "^(LargestStress1000|StressRange)$"
    ours = our_times(bench, "^(Nearest1000|Radius10|TurnedBox20|WholeSet)$", threads)
    ours.update(our_times(bench, numpy_rows, 1))
    for name, (ms, count) in theirs_np.items():
        mine = ours.get(name)
        if mine is not None:
            print(f"{name}: {count} solids")
            kz_compare.row(name, mine / 1e3, "numpy", ms / 1e3, threads=1)
    for name, (ms, count) in theirs.items():
        mine = ours.get(name)
        if mine is None:
            continue
        print(f"{name}: {count} cells")
        kz_compare.row(name, mine / 1e3, "VTK", ms / 1e3)
    if "WholeSet" in ours:
        print(f"WholeSet: ours {ours['WholeSet']:.1f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
