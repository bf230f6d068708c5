module minmax_short2char<update=KZminmax_short2char_update> {
  int in_minval<notify> = 0;
  int in_maxval<notify> = 0;
  int in_val1<notify> = 0;
  int in_val2<notify> = 0;
  int ot_min<output> = 0;
  int ot_max<output> = 0;
};
