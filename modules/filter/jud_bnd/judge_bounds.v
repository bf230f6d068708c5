// A 2 x 2 x 2 grid over a bounding box: that of the mesh blocks present, else of the work field, else of the
// volume.
module judge_bounds<update=KZjudge_bounds_update> {
  Field &in_vol<notify>;
  KmultiBase &in_prim<notify>;
  Field &in_work<notify>;
  Mesh_Rect out<output> {
    ndim = 3;
    nspace = 3;
  };
};
