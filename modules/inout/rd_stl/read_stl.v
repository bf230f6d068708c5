module read_stl<update=KZread_stl_update> {
  string filename<notify> = "";
  int centering<notify> = 0;
  Mesh out<output>;
  group info<output> {
    int nnodes = 0;
    int ncells = 0;
  };
};
