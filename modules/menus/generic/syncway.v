module syncway<update=KZsyncway_update> {
  int in_sync<notify> = 0;
  int seq_no = 0;
  int out_sync0<output> = 0;
  int out_sync1<output> = 0;
  int out_sync2<output> = 0;
  int out_sync3<output> = 0;
  int out_sync4<output> = 0;
};
