module phan_hist<update=KZphan_hist_update> {
  KphanForm in<notify>;
  group &view_in1<notify>;
  group &view_in2<notify>;
  int used_phan<notify> = 0;
  int mouseX<notify> = 0;
  int mouseY<notify> = 0;
  int labelVis<notify> = 1;
  int units<notify> = 7;
  int selected<notify> = 0;
  int add_active<output> = 0;
  int del_active<output> = 0;
  int used_zero<output> = 0;
  int zero_dens<output> = -1;
  int xsize[2]<output> = {0, 0};
  double ysize[2]<output> = {0, 0};
  group stock {
    int nnodes1 = 0;
    int line1[4] = {0, 0, 0, 0};
    int coord1[nnodes1 * 2];
    int types1[nnodes1];
    int color1[nnodes1];
    int nnodes2 = 0;
    int coord2[nnodes2 * 2];
  };
};
