module surf_mesh<update=KZsurf_mesh_update> {
  string filename<notify> = "";
  int go_calc<notify> = 0;
  int go_clear<notify> = 0;
  int mode<notify> = 0;
  int oversize<notify> = 0;
  int grpno<notify> = 0;
  double size[8]<notify> = {1, 1, 1, 1, 1, 1, 1, 1};
  KmultiBase iout;
  group info<output> {
    int ninfo = 1;
    string information[ninfo];
    int meshok = 0;
    int grpflag[7] = {0, 0, 0, 0, 0, 0, 0};
    int clear_act = 0;
  };
  int errorNo<output> = 0;
};
