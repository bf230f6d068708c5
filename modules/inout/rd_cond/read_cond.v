module read_cond<update=KZread_cond_update> {
  string filename<notify> = "";
  int changed_type<notify> = 0;
  Field out<output>;
  KgeomAfterForm out2<output>;
  KforceForm out3<output>;
  KlimitForm out4<output>;
  KvelocForm out5<output>;
  KtimesForm out6<output>;
  group out_info<output> {
    int nnodes = 0;
    int nshell = 0;
    int nsolid = 0;
    int force_grp = 0;
    int limit_grp = 0;
    int veloc_grp = 0;
    int disp_nodes = 0;
  };
};
