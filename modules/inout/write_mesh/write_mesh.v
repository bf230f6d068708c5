module write_mesh<update=KZwrite_mesh_update> {
  KmultiBase &in;
  KbaxisForm &baxis_in;
  string filename = "";
  int go_write<notify> = 0;
  int errorNo<output> = 0;
  int end<output> = 0;
};
