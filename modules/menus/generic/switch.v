module switch<update=KZswitch_update> {
  int in_sw<notify> = 0;
  double in_data0<notify> = 0;
  double in_data1<notify> = 0;
  double in_data2<notify> = 0;
  double in_data3<notify> = 0;
  double in_data4<notify> = 0;
  double out_data<output> = 0;
};
