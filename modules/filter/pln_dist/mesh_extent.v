// The bounding box of the mesh "fld_in" and the length of its diagonal; (0, 0, 0)-(1, 1, 1) with length 1
// when there is nothing to measure.
module mesh_extent<update=KZmesh_extent_update> {
  Mesh &fld_in<notify>;
  double extent<output> = 1;
  double xmin<output> = 0;
  double xmax<output> = 1;
  double ymin<output> = 0;
  double ymax<output> = 1;
  double zmin<output> = 0;
  double zmax<output> = 1;
};
