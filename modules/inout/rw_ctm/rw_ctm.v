module rw_ctm<update=KZrw_ctm_update> {
  KctmForm &param;
  int go_rewrite<notify> = 0;
  int visible<notify> = 0;
  int refresh<notify> = 0;
  string filename = "";
  int end<output> = 0;
};
