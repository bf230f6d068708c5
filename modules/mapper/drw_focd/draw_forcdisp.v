// The information about the selected load case: its type (-1 when it was not drawn) and the text lines.
group draw_forcdisp_info {
  int ftype = -1;
  int ninfo = 1;
  string infolist[ninfo];
};
// The load cases drawn on the model: a glyph at every loaded node (out1), the moment symbol of a selected
// Load + Moment case with one node (out2) and the description of the selected case (out_info).
module draw_forcdisp<update=KZdraw_forcdisp_update> {
  Field &in<notify>;
  KforceForm &force_in<notify>;
  int active<notify> = 1;
  int all<notify> = 1;
  int grp_no<notify> = 0;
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
  draw_forcdisp_info out_info<output>;
};
