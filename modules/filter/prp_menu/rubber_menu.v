// A rubber material's Young's modulus field kept in step with its two material constants; on "replace_go" a
// Young's modulus turned into replacement constants in "stock".
module rubber_menu<update=KZrubber_menu_update> {
  KpropForm &in<notify>;
  int visible<notify> = 0;
  int active<notify> = 0;
  int replace_go<notify> = 0;
  int rubb_number<notify> = 0;
  double young_replace = 0;
  group stock<output> {
    double rubb_c1 = 0;
    double rubb_c2 = 0;
    double rubb_young = 0;
  };
};
