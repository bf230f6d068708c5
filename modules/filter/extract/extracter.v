// The extraction tool on the analysis model: a part of the model (solids, shells or nodes of the chosen
// material groups) selected with a tool placed in the scene into "out"; the tool drawn into geom1_out and its
// axes into geom2_out. The transform group "xform" places the tool (with mode 6 the STL input's own).
module extracter : extract_tool_base<update=KZextracter_update> {
  KgeomAfterForm &geom_in<notify>;
  KbaxisForm &baxis_in<notify>;
  Field &stl_in<notify>;
  int result_change<notify> = 1;
  string md4_filename<notify> = "";
  int md4_type<notify> = 0;
  int md4_nnum<notify> = 1;
  double md4_radii<notify> = 1;
  int md4_group = 0;
  int md5_dtype<notify> = 0;
  int md5_sonumb<notify> = 0;
  int md5_shnumb<notify> = 0;
  int md5_search<notify> = 0;
  int md5_seqtype<notify> = 0;
  int md5_seqnums<notify> = 1;
  int md5_dens<notify> = 0;
  int md5_pres<notify> = 0;
  int md5_load<notify> = 0;
  int md5_mome<notify> = 0;
  int md5_time<notify> = 0;
  int md5_velo<notify> = 0;
  double md5_value1<notify> = 0;
  double md5_value2<notify> = 0;
  int md5_mmx = 0;
  double md5_minval = 0;
  double md5_maxval = 0;
  int mat_mode2<notify> = 0;
  int mat_mode3<notify> = 0;
  double mat_scale<notify> = 1;
  int mat_scalego<notify> = 0;
  int st_npoint = 0;
  float st_points[3] = {0, 0, 0};
  int baxis_select<notify> = 0;
  int baxis_rev<notify> = 0;
  int baxis_sub<notify> = 0;
  int baxis_go<notify> = 0;
  string mat_inname<notify>;
  string mat_otname<notify>;
  int solid_fact<notify> = 1;
  int shell_fact<notify> = 1;
};
