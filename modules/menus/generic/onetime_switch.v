module onetime_switch<update=KZonetime_switch_update> {
  int in_sync<notify> = 0;
  int mode<notify> = 0;
  int reach = 0;
  int out_sync<output> = 0;
};
