module read_before_geom<update=KZread_before_geom_update> {
  string filename<notify> = "";
  int with_baxis<notify> = 0;
  int roi_read<notify> = 0;
  Field out<output>;
  KgeomBeforeForm out2<output>;
  KbaxisForm out3<output>;
  group out_info<output> {
    int nnodes = 0;
    int nshell = 0;
    int nsolid = 0;
    int nkind = 0;
  };
  Field_Rect roi_out<output> {
    ndim = 3;
    nspace = 3;
    node_data_type = 1;
  };
  KroiForm roiform_out<output>;
};
