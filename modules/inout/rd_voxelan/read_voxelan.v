module read_voxelan<update=KZread_voxelan_update> {
  int go_read<notify> = 0;
  string ddt1name = "";
  string ddt2name = "";
  string ddt3name = "";
  string ddt4name = "";
  int pixel_x = 0;
  int pixel_y = 0;
  double data_pitch = 1.0;
  Field out1<output>;
  Field out2<output>;
  Field out3<output>;
  Field out4<output>;
  group out_info<output> {
    int nnodes = 0;
    int ncells = 0;
  };
};
