// The list of the solid material groups that occur in the model under their default names, with the chosen
// line ("select") and the chosen group's material code ("selectedNumber") kept in step.
module model_name<update=KZmodel_name_update> {
  int act_bone[10]<notify> = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  int act_other[10]<notify> = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  int act_rubb[10]<notify> = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  int select<notify> = 0;
  int selectedNumber<notify> = 0;
  group out<output> {
    int nitem = 0;
    string item_strings[nitem];
  };
  int own_seq = 0;
};
