module read_isoroi<update=KZread_isoroi_update> {
  string filename<notify> = "";
  string mtxname<notify> = "";
  Field_Rect roi_stock<output> { ndim = 3; nspace = 3; node_data_type = 1; };
  KroiForm roiform_stock<output>;
  Field_Rect stock<output> { ndim = 3; nspace = 3; node_data_type = 1; };
  KmultiBase &out;
  group nparam<output> {
    long nnodes = 0;
    long min_node[nnodes];
    long max_node[nnodes];
    float tpar[nnodes];
  };
  int go_read<notify> = 0;
  int go_clear<notify> = 0;
  int grpno = 0;
  int downsize = 0;
  int smooth = 0;
  double level = 0.5;
  int edition = 3;
};
