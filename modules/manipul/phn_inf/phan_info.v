module phan_info<update=KZphan_info_update> {
  KphanForm in<notify>;
  group &view_in<notify>;
  int used_phan<notify> = 0;
  int units<notify> = 7;
  group info<output> {
    int nslice = 0;
    string slicestr[nslice];
    int ct_type = 0;
    double value_a = 0.0;
    double value_b = 0.0;
    int min_ctval = 0;
    int max_ctval = 0;
    double min_dens = 0.0;
    double max_dens = 0.0;
    int used_zero = 0;
    int zero_dens = 0;
  };
};
