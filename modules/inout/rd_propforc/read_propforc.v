module read_propforc<update=KZread_propforc_update> {
  string filename<notify> = "";
  int changed_type<notify> = 0;
  Field out<output>;
  KgeomAfterForm out2<output>;
  KbaxisForm out3<output>;
  KforceForm out4<output>;
  KlimitForm out5<output>;
  KvelocForm out6<output>;
  KtimesForm out7<output>;
  group out_info<output> {
    int nnodes = 0;
    int nshell = 0;
    int nsolid = 0;
    int force_grp = 0;
    int limit_grp = 0;
    int veloc_grp = 0;
  };
};
