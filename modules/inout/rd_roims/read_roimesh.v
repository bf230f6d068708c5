module read_roimesh<update=KZread_roimesh_update> {
  string filename<notify> = "";
  int edition<notify> = 1;
  int roi_read<notify> = 0;
  Field_Rect empt_out<output> {
    ndim = 3;
    nspace = 3;
  };
  KmultiBase mesh_out<output>;
  KbaxisForm baxis_out<output>;
  Field_Rect roi_out<output> {
    ndim = 3;
    nspace = 3;
    node_data_type = 1;
  };
  KroiForm roiform_out<output>;
  group info<output> {
    int nnodes = 0;
    int nshell = 0;
  };
};
