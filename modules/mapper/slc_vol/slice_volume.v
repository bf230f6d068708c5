// One orthogonal slice of the 16-bit volume "in" across "axis" at "plane", placed in 3D at the slice; "slice_pos"
// is the slice's coordinate along the axis. "active" 0 shows nothing.
module slice_volume<update=KZslicer_volume_update> {
  Field &in<notify>;
  int axis<notify> = 2;
  int plane<notify> = 0;
  int active<notify> = 1;
  Field_Struct out<output> {
    ndim = 2;
    nspace = 3;
  };
  double slice_pos<output> = 0;
};
