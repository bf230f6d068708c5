// The CT volume "in" as a reduced-resolution grey slice across "axis" at "plane" (counted from the crop box of
// "ctm_in" when "ctm_act" is set), thinned by "factor", windowed by "min" and "max", placed at the slice in 3D.
module down_slice<update=KZdown_slice_update> {
  Field &in<notify>;
  KctmForm &ctm_in<notify>;
  int ctm_act<notify> = 1;
  int axis<notify> = 2;
  int plane<notify> = 0;
  int factor<notify> = 0;
  int active<notify> = 1;
  int min<notify> = 0;
  int max<notify> = 1000;
  Field_Rect out<output> {
    ndim = 2;
    nspace = 2;
  };
  double slice_pos<output> = 0;
};
