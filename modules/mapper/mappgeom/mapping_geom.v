// The CT "ctm_in" sampled on a square grid in a plane through the axis of the imported surface "surf_in" (axis and
// centre in "soff_in", placement in "mat_in"), turned by "degree", sized by "multi" and shifted by "offset" (percent),
// or taken from the plane stock while "degfix" is set; the image, a reduced 3D plane ("d3plane"), the plane's
// corners and outline, and the surface with its nodes' distances from the plane (or from the slice "acsflg" 1-3 at
// "acspos").
module mapping_geom<update=KZmapping_geom_update> {
  Field &ctm_in<notify>;
  KsurfBase &surf_in<notify>;
  KsurfOffset &soff_in<notify>;
  KmatrixForm &mat_in<notify>;
  Field &acsimg_in<notify>;
  int degfix<notify> = 0;
  double degree<notify> = 0;
  double multi<notify> = 100;
  double offset<notify> = 0;
  int d3plane<notify> = 0;
  int acsflg<notify> = 0;
  double acspos<notify> = 0;
  Field_Unif img_out<output> {
    nspace = 2;
    ndim = 2;
  };
  Field_Struct fld_out<output> {
    nspace = 3;
    ndim = 2;
  };
  Field sdata_out<output>;
  Field geo_out<output>;
  Field_Struct plane_out<output> {
    nspace = 3;
    ndim = 2;
  };
  group stock<output> {
    int stocking = 0;
    int dims[2] = {0, 0};
    double leng = 0;
    float base[3] = {0, 0, 0};
    float coord[dims[0] * dims[1] * 3];
    double stk_multi = 0;
    double stk_offset = 0;
    float stk_axiscrd[6] = {0, 0, 0, 0, 0, 0};
    double stk_cpnt = 0;
    float stk_cbase[3] = {0, 0, 0};
    double stk_degree = 0;
    float stk_trans[3] = {0, 0, 0};
    float stk_matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double stk_scale = 1;
  };
  int ctm_ok<output> = 0;
  int surf_ok<output> = 0;
};
