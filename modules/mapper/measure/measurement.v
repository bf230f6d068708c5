module measurement<update=KZmeasurement_update> {
  Field in<notify>;
  Field ext_in<notify>;
  KmeasureStock stock;
  Field out1<output>;
  Field out2<output>;
  KmeasureText out_str;
  int visible<notify> = 1;
  int mode<notify> = 0;
  int pmode<notify> = 0;
  int clear<notify> = 0;
  int pick_act<notify> = 0;
  float pick[]<notify>;
  double sphere<notify> = 1;
  string inname<notify>;
  string otname<notify>;
};
