module pref_setsolv<update=KZpref_setsolv_update> {
  int changed<notify> = 0;
  group param<output> {
    int preprocess = 0;
    int preprocess2 = 0;
    double solalpha = 0;
    double threshold = 0;
    int sloopauto = 0;
    int solvloop = 0;
    int tochloop = 0;
    double coeff_dec = 0;
  };
};
