// The information about the selected load case at the time shown: the time scale mode (1: the time points are
// fractions of the analysis end time), its type (-1 when it was not drawn) and the text lines.
group draw_times_info {
  int disp_mode = 0;
  int ftype = -1;
  int ninfo = 1;
  string infolist[ninfo];
};
// The loads as they stand at the current time of the load time history (in edit mode at its last time point):
// glyphs with the node values scaled by the history (out1), the moment symbol of the selected Load + Moment
// case with one node (out2) and the description of the selected case (out_info). The time history's case count
// is made equal to the load cases' count.
module draw_times<update=KZdraw_times_update> {
  Field &in<notify>;
  KsetForm &set_in<notify>;
  KforceForm &force_in<notify>;
  KtimesForm &times_in<notify>;
  group &step_in<notify>;
  int active<notify> = 1;
  int all<notify> = 1;
  int sub<notify> = 0;
  int grp_no<notify> = 0;
  int editable<notify> = 0;
  int mode<notify> = 0;
  float rgb[3]<notify> = {1, 0, 0};
  float rgboff[3]<notify> = {1, 1, 1};
  int centre<notify> = 0;
  double scale<notify> = 10;
  double scale2<notify> = 2;
  int unit_load<notify> = 0;
  int unit_mome<notify> = 0;
  int unit_pres<notify> = 0;
  Field out1<output>;
  Field out2<output>;
  draw_times_info out_info<output>;
};
