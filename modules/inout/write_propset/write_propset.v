module write_propset<update=KZwrite_propset_update> {
  KgeomAfterForm &geom_in;
  KpropForm &prop_in;
  string filename = "";
  int go_write<notify> = 0;
  int end<output> = 0;
};
