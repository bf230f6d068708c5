// The model-detail panel's summary of the analysis model: counts, the material groups that occur ("act") and
// those in use ("use"), and a numbered list of the special elements (gap groups, contact groups, automatic
// single-point constraints).
module model_detail_active<update=KZmodel_detail_active_update> {
  KgeomAfterForm &in<notify>;
  int with_spec<notify> = 0;
  int selectedItem = 0;
  group out<output> {
    int nnodes = 0;
    int nsolid = 0;
    int nrubb = 0;
    int nshell = 0;
    int nspec = 0;
    int solid_act = 0;
    int shell_act = 0;
    int newsync = 0;
    int act_so_bone[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    int act_so_other[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    int act_so_rubber[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    int use_so_bone[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    int use_so_other[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    int use_so_rubber[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    int act_sh_bone[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    int act_sh_other[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    int use_sh_bone[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    int use_sh_other[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    int spec_value[nspec][3];
    string spec_strings[nspec];
  };
};
