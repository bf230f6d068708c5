module numeric_short2char<update=KZnumeric_short2char_update> {
  int in_smin<notify> = 0;
  int in_smax<notify> = 0;
  int in_sval<notify> = 0;
  int ot_cval<output> = 0;
};
