module write_phan<update=KZwrite_phan_update> {
  KphanForm &phan_in;
  KsetForm &set_in;
  string filename = "";
  int go_write<notify> = 0;
  int errorNo<output> = 0;
  int end<output> = 0;
};
