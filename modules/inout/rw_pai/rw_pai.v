module rw_pai<update=KZrw_pai_update> {
  group &param;
  int go_rewrite<notify> = 0;
  int visible<notify> = 0;
  int refresh<notify> = 0;
  string filename = "";
  int end<output> = 0;
  int changed<output> = 0;
};
