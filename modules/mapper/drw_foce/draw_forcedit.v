// What the load editing panel is told about the selected case: its node count, state, sub-load count and the
// area of its loaded triangles (all 0 when no case is selected).
group draw_forcedit_info {
  int sel_nd = 0;
  int inf_id = 0;
  int accept = 0;
  int subnum = 0;
  double sel_area = 0;
};
// The load case under edit: glyphs in the state colours with arrows that follow the node values (out_arrow),
// the sub-loads (out_arrow2), the moment symbol and local axes (out_rot), and the loaded triangles in the case
// colour, with area values and with weight values (out_area0-2).
module draw_forcedit<update=KZdraw_forcedit_update> {
  Field &in<notify>;
  KforceForm &force_in<notify>;
  int active<notify> = 1;
  int active_sub<notify> = 0;
  int all<notify> = 0;
  int setmode<notify> = 0;
  int setmode_sub<notify> = 0;
  int grp_no<notify> = 0;
  int sub_no<notify> = 0;
  int vis_area<notify> = 0;
  int vis_weit<notify> = 0;
  int centre<notify> = 0;
  int norm<notify> = 1;
  double scale<notify> = 10;
  double scale2<notify> = 2;
  Field out_arrow<output>;
  Field out_arrow2<output>;
  Field out_rot<output>;
  Field out_area0<output>;
  Field out_area1<output>;
  Field out_area2<output>;
  draw_forcedit_info out_info<output>;
};
