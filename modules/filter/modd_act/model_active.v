// The model's node, solid and shell counts with a flag per element kind that exists, from the mesh field or
// else from the analysis-model group, and the panel's side choice kept on a kind that exists.
module model_active<update=KZmodel_active_update> {
  Field &fld_in<notify>;
  KgeomAfterForm &geomform_in<notify>;
  group out<output> {
    int nnodes = 0;
    int nsolid = 0;
    int nshell = 0;
    int solid_act = 0;
    int shell_act = 0;
  };
  int selectedItem = 0;
};
