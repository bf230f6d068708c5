module minmax_normal<update=KZminmax_normal_update> {
  double in_val1<notify> = 0;
  double in_val2<notify> = 0;
  double ot_min<output> = 0;
  double ot_max<output> = 0;
};
