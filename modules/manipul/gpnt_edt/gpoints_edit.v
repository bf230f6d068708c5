module gpoints_edit<update=KZgpoints_edit_update> {
  Field in<notify>;
  int visible<notify> = 1;
  string inname<notify> = "";
  string otname<notify> = "";
  int list_add<notify> = 0;
  int list_up<notify> = 0;
  int list_down<notify> = 0;
  int list_del<notify> = 0;
  int list_sele<notify> = 0;
  int list_disp<notify> = 0;
  int mat_mode0<notify> = 0;
  float pick_in[3]<notify> = {0, 0, 0};
  int pick_act<notify> = 0;
  double mat_xtrans<notify> = 0;
  double mat_ytrans<notify> = 0;
  double mat_ztrans<notify> = 0;
  int mat_golate<notify> = 0;
  double mat_xlate = 0;
  double mat_ylate = 0;
  double mat_zlate = 0;
  double radii<notify> = 1;
  double size<notify> = 10;
  Xform xform {
    xlate = {0, 0, 0};
    center = {0, 0, 0};
    ocenter = {0, 0, 0};
    dcenter = {0, 0, 0};
  };
  group stock {
    int ncoord = 0;
    float coords[ncoord][3];
  };
  Field geom1_out<output>;
  Field geom2_out<output>;
};
