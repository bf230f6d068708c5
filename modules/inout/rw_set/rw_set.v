module rw_set<update=KZrw_set_update> {
  KsetForm &param;
  int go_rewrite<notify> = 0;
  int visible<notify> = 0;
  int refresh<notify> = 0;
  int mode<notify> = 0;
  int mesher_type<notify> = 0;
  string filename = "";
  int end<output> = 0;
};
