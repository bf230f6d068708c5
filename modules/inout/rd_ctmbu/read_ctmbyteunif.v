module read_ctmbyteunif<update=KZread_ctmbyteunif_update> {
  string filename<notify> = "";
  int downsize = 1;
  int go_read_clear<notify> = 0;
  Field_Unif out<output> {
    ndim = 3;
    nspace = 3;
    nnode_data = 1;
    node_data_type = 1;
  };
  group info<output> {
    int dims[3] = {0, 0, 0};
    int nnodes = 0;
  };
};
