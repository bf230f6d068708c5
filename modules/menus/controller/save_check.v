module save_check<update=KZsave_check_update> {
  int active<notify> = 0;
  string filename<notify> = "";
  int over_ok<notify> = 0;
  int over_no<notify> = 0;
  KmenuStatus &io;
  string outname<output> = "";
  int question<output> = 0;
};
