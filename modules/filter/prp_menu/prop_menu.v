// The material-property panel's list of gap, contact and truss element groups, and the choice of the
// bone-material editor's sub-panel ("out_menu").
module prop_menu<update=KZprop_menu_update> {
  KpropForm &in<notify>;
  int visible<notify> = 0;
  int number<notify> = 0;
  int fact<notify> = 0;
  int type<notify> = 0;
  int menu<notify> = 0;
  int spec_nlab<output> = 0;
  string spec_str[spec_nlab]<output>;
  int out_menu<output> = 0;
};
