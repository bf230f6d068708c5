module write_cond<update=KZwrite_cond_update> {
  string filename<notify> = "";
  int go_write<notify> = 0;
  KtimesForm times_in<notify>;
  int end<output> = 0;
};
