module diff_range<update=KZdiff_range_update> {
  double in_min<notify> = 0;
  double in_max<notify> = 0;
  double out_min<output> = 0;
  double out_max<output> = 0;
};
