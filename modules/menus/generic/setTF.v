module setTF<update=KZsetTF_update> {
  int in<notify> = 0;
  int out0<output> = 0;
  int out1<output> = 0;
  int out2<output> = 0;
  int out3<output> = 0;
  int out4<output> = 0;
  int out5<output> = 0;
  int out6<output> = 0;
  int out7<output> = 0;
  int out8<output> = 0;
  int out9<output> = 0;
  int out10<output> = 0;
  int out11<output> = 0;
  int out12<output> = 0;
  int out13<output> = 0;
  int out14<output> = 0;
};
