module syncval<update=KZsyncval_update> {
  int in_sync<notify> = 0;
  double in_value = 0;
  int pre_sync = 0;
  double value<output> = 0;
};
