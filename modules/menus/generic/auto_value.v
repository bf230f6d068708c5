module auto_value<update=KZauto_value_update> {
  int cmode<notify> = 0;
  int auto_set<notify> = 0;
  double in1_min<notify> = 0;
  double in1_max<notify> = 0;
  double in2_min<notify> = 0;
  double in2_max<notify> = 0;
  double out_min<output> = 0;
  double out_max<output> = 0;
};
