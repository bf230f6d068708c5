group contrast_out {
  int linking = 0;
  int minval = 0;
  int maxval = 0;
};
module contrast<update=KZcontrast_update> {
  int active<notify> = 0;
  int contrast<notify> = 0;
  float permin<notify> = 0;
  float permax<notify> = 100;
  contrast_out out<output>;
};
