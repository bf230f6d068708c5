module write_stls<update=KZwrite_stls_update> {
  int mesher_type<notify> = 0;
  KmultiBase in<notify>;
  string filename<notify> = "";
  int check_only<notify> = 0;
  int go_write<notify> = 0;
  int errorNo<output> = 0;
  int end<output> = 0;
};
