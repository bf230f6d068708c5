module write_solin<update=KZwrite_solin_update> {
  string filename = "";
  int go_write<notify> = 0;
  int end<output> = 0;
};
