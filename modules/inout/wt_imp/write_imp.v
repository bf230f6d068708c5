module write_imp<update=KZwrite_imp_update> {
  KmultiSurfBase &msurf_in;
  KsurfOffset &soff_in;
  string filename<notify> = "";
  int go_write<notify> = 0;
};
