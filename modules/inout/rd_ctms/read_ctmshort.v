module read_ctmshort<update=KZread_ctmshort_update> {
  string filename<notify> = "";
  int downsize = 1;
  int matrix_on = 0;
  int go_read_clear<notify> = 0;
  Field_Rect out<output> {
    ndim = 3;
    nspace = 3;
    nnode_data = 1;
    node_data_type = 2;
  };
  group info<output> {
    int dims[3] = {0, 0, 0};
    int nnodes = 0;
    int mmx_val[2] = {0, 255};
  };
};
