group KhistForm {
  int npnt = 0;
  int org_range[2] = {0, 0};
  int xval[npnt];
  int yval[npnt];
  int range[4] = {0, 0, 0, 0};
  string title = "";
  string xlab = "";
  string ylab = "";
};
module standard_calc<update=KZstandard_calc_update> {
  Field_Struct org_in<notify>;
  group form_in<notify> {
    int pm = 0;
    int mmx_val[2] = {0, 0};
  };
  int refresh<notify> = 0;
  double permin<notify> = 0;
  double permax<notify> = 100;
  KhistForm stock<output>;
  KhistForm out<output>;
};
