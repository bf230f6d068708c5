// A second set of mesh blocks made from "in": every usable block when "in" changes, or only the blocks marked in
// "info" as used when "changed" is set. "info" lists which slots hold a usable block.
module select_multi<update=KZselect_multi_update> {
  KmultiBase &in<notify>;
  KmultiBase out<output>;
  group info {
    int act_bone[7] = {0, 0, 0, 0, 0, 0, 0};
    int act_impl[7] = {0, 0, 0, 0, 0, 0, 0};
    int used_bone[7] = {0, 0, 0, 0, 0, 0, 0};
    int used_impl[7] = {0, 0, 0, 0, 0, 0, 0};
  };
  int changed<notify> = 0;
};
