module standard_hist<update=KZstandard_hist_update> {
  KhistForm in<notify>;
  group &view_in<notify>;
  int perHigh<notify> = 100;
  int mouseX<notify> = 0;
  int mouseState<notify> = 0;
  int mode<notify> = 1;
  int minval<notify> = 0;
  int maxval<notify> = 0;
  int stk_minval = 0;
  int stk_maxval = 0;
  int stk_pntval = 0;
  group stock {
    int nnodes = 0;
    int coord[nnodes * 2];
    int coord_min = 0;
    int coord_max = 100;
  };
};
