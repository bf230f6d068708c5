// The display contrast range following the phantom calibration: while "contrast" is on, "minval" and "maxval"
// of "out" are the CT values "permin" and "permax" percent through the calibration graph's CT range; "linking"
// mirrors "contrast".
module phan_contrast<update=KZphan_contrast_update> {
  KphanForm &in<notify>;
  int contrast<notify> = 0;
  int permin<notify> = 0;
  int permax<notify> = 100;
  group out<output> {
    int linking = 0;
    int minval = 0;
    int maxval = 0;
  };
};
