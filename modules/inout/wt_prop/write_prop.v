module write_prop<update=KZwrite_prop_update> {
  Field &in;
  KgeomAfterForm &geom_in;
  KsetForm &set_in;
  Field &ctm_in;
  KphanForm &phan_in;
  KpropForm &prop_in;
  string filename = "";
  int go_write<notify> = 0;
  int errorNo<output> = 0;
  int end<output> = 0;
};
