module proc_stat<update=KZproc_stat_update> {
  int go<notify> = 0;
  int set_proc<output> = 0;
  int end<output> = 0;
};
