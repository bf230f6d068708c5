// A reduced copy of the CT volume: the whole volume or the CT sub-range of the CT volume information,
// resampled by the divisors of "factor" (1: 2 2 2, 2: 3 3 3, 3: 2 2 1, 4: 3 3 1, else none).
module downsize<update=KZdownsize_update> {
  Field &in<notify>;
  KctmForm &ctm_in<notify>;
  int ctm_act<notify> = 0;
  int active<notify> = 1;
  int factor<notify> = 1;
  Field_Rect out<output> {
    ndim = 3;
    nspace = 3;
    node_data_type = 2;
  };
};
