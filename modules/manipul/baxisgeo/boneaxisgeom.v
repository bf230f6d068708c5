// The work state of the bone-axis modules ("stock" of boneaxisgeom and boneaxismesh): the one axis part under
// construction.
group KbaxisWork {
  int pre_axistype = 0;
  int wk_axistype = 0;
  int wk_nset = 0;
  int wk_count = 0;
  double wk_setpoint[30] = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
  double wk_point[30] = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
  double wk_vector[15] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  double wk_perc[5] = {0.5, 0.5, 0.5, 0.5, 0.5};
  double wk_alpha[5] = {0, 0, 0, 0, 0};
  double wk_beta[5] = {0, 0, 0, 0, 0};
};
// What the two bone-axis modules have in common; each adds its model input "in".
group boneaxis_base {
  KbaxisForm baxisForm;
  Field roi_in<notify>;
  KbaxisWork stock;
  Field out1<output>;
  Field out2<output>;
  Field out3<output>;
  int active<notify> = 1;
  int pick_active<notify> = 1;
  float pick_in[3]<notify> = {0, 0, 0};
  int clear<notify> = 0;
  int accept<notify> = 0;
  int release<notify> = 0;
  int delete<notify> = 0;
  int baxis_no<notify> = 0;
  double scale<notify> = 1;
  double scale2<notify> = 2;
  int set_coords<notify> = 0;
  float scoord[3] = {0, 0, 0};
  float ecoord[3] = {0, 0, 0};
  int md2_line<notify> = 0;
  double md2_degree<notify> = 0;
  int md3_line<notify> = 0;
  int md3_perc<notify> = 0;
  string md5_prjname = "";
  int md5_copy<notify> = 0;
  int md5_add<notify> = 0;
  int md5_on<output> = 0;
  int md5_fcnt<output> = 0;
  int md5_scnt<output> = 0;
  int status<output> = 0;
};
module boneaxisgeom : boneaxis_base<update=KZboneaxisgeom_update> {
  Field in<notify>;
};
