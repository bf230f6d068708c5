module diff_size<update=KZdiff_size_update> {
  int first_visible<notify> = 0;
  int xSize<notify> = 0;
  int ySize<notify> = 0;
  int first_flag = 0;
  int xoutSize<output> = 0;
  int youtSize<output> = 0;
};
