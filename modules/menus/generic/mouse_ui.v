module mouse_ui<update=KZmouse_ui_update> {
  group &view_in;
  int mouseX<notify> = 0;
  int mouseState<notify> = 0;
  int graphType<notify> = 0;
  int mode0<notify> = 0;
  int mode1<notify> = 0;
  double minval<notify> = 0;
  double maxval<notify> = 100;
  double value1<output> = 0;
  double value2<output> = 0;
  double tmpval = 0;
  int tmpsw = 0;
  int title_type<notify> = 0;
  string title1<notify> = "";
  string title2<notify> = "";
};
