module play_set<update=KZplay_set_update> {
  int mode<notify> = 0;
  int IminVal<notify> = 0;
  int ImaxVal<notify> = 0;
  int Ivalue<notify> = 0;
  int IincVal<notify> = 1;
  int out_iincre<output> = 1;
  double FminVal<notify> = 0;
  double FmaxVal<notify> = 0;
  double Fvalue<notify> = 0;
  double FincVal<notify> = 1;
  double out_fincre<output> = 1;
  int nrangeFlg<output> = 0;
  int nminFlg<output> = 0;
  int nmaxFlg<output> = 0;
};
