// Once per activation, a default view transform that centres the model "in" and scales its x-y extent to
// 10 × "norm_scale", written into the default view transform "xform".
module view_normalize<update=KZview_normalize_update> {
  Mesh &in<notify>;
  int view3d<notify> = 1;
  int active<notify> = 0;
  int continued = 0;
  double norm_scale<notify> = 1;
  Xform &xform;
};
