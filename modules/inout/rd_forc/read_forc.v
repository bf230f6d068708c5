module read_forc<update=KZread_forc_update> {
  string filename<notify> = "";
  int changed_type<notify> = 0;
  int roi_read<notify> = 0;
  Field out<output>;
  KgeomAfterForm out2<output>;
  KbaxisForm out3<output>;
  KforceForm out4<output>;
  KlimitForm out5<output>;
  KvelocForm out6<output>;
  group out_info<output> {
    int nnodes = 0;
    int nshell = 0;
    int nsolid = 0;
    int force_grp = 0;
    int limit_grp = 0;
    int veloc_grp = 0;
  };
  Field_Rect roi_out<output> {
    ndim = 3;
    nspace = 3;
    node_data_type = 1;
  };
  KroiForm roiform_out<output>;
};
