module write_graph<update=KZwrite_graph_update> {
  group &in;
  string filename = "";
  int go_write<notify> = 0;
};
