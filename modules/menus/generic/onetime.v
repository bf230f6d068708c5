module onetime<update=KZonetime_update> {
  int in_sync<notify> = 0;
  int out_sync<output> = 0;
};
