module multiway<update=KZmultiway_update> {
  int times = 2;
  int bounce = 0;
  int in_sync<notify> = 0;
  int stk_way = 0;
  int out_sync<output> = 0;
};
