module twoway<update=KZtwoway_update> {
  int in_sync<notify> = 0;
  int in_zset_sync<notify> = 0;
  int out_sync<output> = 0;
};
