module contour_fitting<update=KZcontour_fitting_update> {
  Field base_in<notify>;
  Field trans_in<notify>;
  group xform {
    Xform xform {
      xlate = {0, 0, 0};
      center = {0, 0, 0};
      ocenter = {0, 0, 0};
      dcenter = {0, 0, 0};
    };
  };
  Field out_fld<output>;
  double maxleng = 5;
  int looptime = 10;
  int mode1 = 0;
  int mode2 = 0;
  int sw<output> = 0;
  int go_contour<notify> = 0;
  int go_fitting<notify> = 0;
  int out_loop<output> = 0;
  double out_stlen<output> = 0;
  double out_edlen<output> = 0;
};
