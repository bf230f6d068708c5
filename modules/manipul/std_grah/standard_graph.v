module standard_graph<update=KZstandard_graph_update> {
  KhistForm in<notify>;
  group &view_in<notify>;
  int perHigh<notify> = 100;
  int mouseX<notify> = 0;
  int mouseState<notify> = 0;
  int labelVis<notify> = 1;
  double thres_rate<notify> = 0;
  group stock {
    int nnodes = 0;
    int coord[nnodes * 2];
  };
};
