module read_prop<update=KZread_prop_update> {
  string filename<notify> = "";
  int changed_type<notify> = 0;
  Field out<output>;
  KgeomAfterForm out2<output>;
  KbaxisForm out3<output>;
  group out_info<output> {
    int nnodes = 0;
    int nshell = 0;
    int nsolid = 0;
  };
};
