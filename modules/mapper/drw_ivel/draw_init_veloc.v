// What the initial-velocity panel is told: the solid and shell totals of the drawn cases and the selected case's
// counts, speed (in the unit chosen), direction and state (0s when it is not drawn).
group draw_init_veloc_info {
  int all_so = 0;
  int all_sh = 0;
  int sel_so = 0;
  int sel_sh = 0;
  double sel_magval = 0;
  double sel_xunit = 0;
  double sel_yunit = 0;
  double sel_zunit = 0;
  int inf_id = 0;
  int accept = 0;
};
// The initial velocities given as solid lists: the outer-face nodes of each accepted case's solids as points and
// an arrow of its velocity at the anchor node.
module draw_init_veloc<update=KZdraw_init_veloc_update> {
  Field &mesh_in<notify>;
  KvelocForm &veloc_in<notify>;
  int active<notify> = 1;
  int all<notify> = 1;
  int grp_no<notify> = 0;
  float rgb[3]<notify> = {1, 0, 0};
  float rgboff[3]<notify> = {1, 1, 1};
  double scale<notify> = 10;
  int unit_velo<notify> = 0;
  Field out_area<output>;
  Field out_arrow<output>;
  draw_init_veloc_info out_info<output>;
};
