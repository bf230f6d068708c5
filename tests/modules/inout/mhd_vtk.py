"""Reads or writes a MetaImage pair with VTK for the MetaImage tests.

  mhd_vtk.py read <file.mhd> <out.txt>
      writes "dims", "spacing", "origin", "type" and "values" lines of what VTK reads
  mhd_vtk.py write <file.mhd> <nx> <ny> <nz> <ox> <oy> <oz> <bonetype> <v...>
      writes an uncompressed short volume with its origin at (ox, oy, oz) and a "BoneType" line appended
Exits 77 when VTK or numpy cannot be imported.
"""
import sys

try:
    import numpy as np
    from vtkmodules.vtkIOImage import vtkMetaImageReader, vtkMetaImageWriter
    from vtkmodules.vtkCommonDataModel import vtkImageData
    from vtkmodules.util.numpy_support import vtk_to_numpy, numpy_to_vtk
    from vtkmodules.util.vtkConstants import VTK_SHORT
except ImportError as e:
    print("VTK not available:", e)
    sys.exit(77)


def read(path, out):
    r = vtkMetaImageReader()
    r.SetFileName(path)
    r.Update()
    img = r.GetOutput()
    sc = img.GetPointData().GetScalars()
    with open(out, "w") as f:
        f.write("dims %d %d %d\n" % img.GetDimensions())
        f.write("spacing %.9g %.9g %.9g\n" % img.GetSpacing())
        f.write("origin %.9g %.9g %.9g\n" % img.GetOrigin())
        f.write("type %s\n" % sc.GetDataTypeAsString())
        f.write("values " + " ".join(str(int(v)) for v in vtk_to_numpy(sc).ravel()) + "\n")


def write(path, nx, ny, nz, ox, oy, oz, bone_type, values):
    img = vtkImageData()
    img.SetDimensions(nx, ny, nz)
    img.SetOrigin(ox, oy, oz)
    img.SetSpacing(1, 1, 1)
    arr = numpy_to_vtk(np.array(values, dtype=np.int16), deep=1, array_type=VTK_SHORT)
    img.GetPointData().SetScalars(arr)
    w = vtkMetaImageWriter()
    w.SetCompression(False)
    w.SetFileName(path)
    w.SetRAWFileName(path[:-4] + ".raw")
    w.SetInputData(img)
    w.Write()
    with open(path, "a") as f:
        f.write("BoneType = %d\n" % bone_type)


if sys.argv[1] == "read":
    read(sys.argv[2], sys.argv[3])
else:
    a = sys.argv[2:]
    write(a[0], *[int(x) for x in a[1:8]], [int(x) for x in a[8:]])
