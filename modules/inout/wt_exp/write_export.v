module write_export<update=KZwrite_export_update> {
  string filename<notify> = "";
  int go_write<notify> = 0;
  int in_mode<notify> = 0;
  int mode<notify> = 0;
  KmultiBase &in1;
  Mesh stock<output>;
  Mesh &in2;
};
