module rw_phan<update=KZrw_phan_update> {
  KphanForm &param;
  int go_rewrite<notify> = 0;
  int visible<notify> = 0;
  int refresh<notify> = 0;
  string filename = "";
  int end<output> = 0;
};
