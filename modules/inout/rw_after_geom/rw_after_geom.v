module rw_after_geom<update=KZrw_after_geom_update> {
  int go_rewrite<notify> = 0;
  string filename = "";
  Mesh &geom_in;
  KbaxisForm &baxis_in;
  KsetForm &set_io;
  int end<output> = 0;
};
