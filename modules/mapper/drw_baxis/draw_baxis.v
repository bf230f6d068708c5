// What is told of the bone axes: how many parts are defined, and whether the selected part is drawn, its kind
// and its first direction.
group draw_baxis_info {
  int all_setting = 0;
  int accept = 0;
  int axistype = 0;
  double vx_val = 0;
  double vy_val = 0;
  double vz_val = 0;
};
// The bone axes as rods along their segments and, for the three-segment kind, a diamond on the fourth point; the
// selected part red, the others white.
module draw_baxis<update=KZdraw_baxis_update> {
  KbaxisForm &in<notify>;
  int active<notify> = 1;
  int all<notify> = 1;
  int grp_no<notify> = 0;
  double scale<notify> = 1;
  double scale2<notify> = 2;
  Field out<output>;
  draw_baxis_info out_info<output>;
};
