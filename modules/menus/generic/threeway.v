module threeway<update=KZthreeway_update> {
  int in_sync<notify> = 0;
  int out_sync<output> = 0;
};
