module cond_roimesh<update=KZcond_roimesh_update> {
  Field in<notify>;
  Field out<output>;
  int active<notify> = 1;
  int factor_type = 1;
  int mode = 0;
  float pick_in[]<notify>;
  int pick_mode = 0;
  int pick_type = 0;
  int pick_area = 1;
  double pick_leng = 1;
  int roi_append<notify> = 0;
  int roi_replace<notify> = 0;
  int roi_delete<notify> = 0;
  float roi_min[] = {0, 0};
  float roi_max[] = {0, 0};
  Xform roi_xform {
    xlate = {0, 0, 0};
    center = {0, 0, 0};
    ocenter = {0, 0, 0};
    dcenter = {0, 0, 0};
  };
  int clear<output> = 0;
};
