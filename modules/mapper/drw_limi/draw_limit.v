// What the constraint panel is told: the node total of all cases, the selected case's node count, fixity flags
// and state (0s when it was not drawn), and the area of its highlighted surface triangles.
group draw_limit_info {
  int max_nd = 0;
  int sel_nd = 0;
  int x_val = 0;
  int y_val = 0;
  int z_val = 0;
  int rx_val = 0;
  int ry_val = 0;
  int rz_val = 0;
  int inf_id = 0;
  int accept = 0;
  double sel_area = 0;
};
// The constraint cases: a sphere at every constrained node coloured by case (out), and in edit mode the surface
// triangles whose three nodes all belong to the selected case (out2).
module draw_limit<update=KZdraw_limit_update> {
  Field &in<notify>;
  KlimitForm &limit_in<notify>;
  int active<notify> = 1;
  int all<notify> = 1;
  int grp_no<notify> = 0;
  double scale<notify> = 1;
  int edit_mode<notify> = 0;
  float rgb[3]<notify> = {1, 0, 0};
  float rgboff[3]<notify> = {1, 1, 1};
  Field out<output>;
  Field out2<output>;
  draw_limit_info out_info<output>;
};
