module andor<update=KZandor_update> {
  int in_num<notify> = 0;
  int in_type<notify> = 0;
  int in_sync<notify> = 0;
  int in_val0<notify> = 0;
  int in_val1<notify> = 0;
  int in_val2<notify> = 0;
  int in_val3<notify> = 0;
  int in_val4<notify> = 0;
  int out_val<output> = 0;
};
