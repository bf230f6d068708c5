// Two lists referring to the fields of the used mesh blocks: "outitem1" the ROI slots, "outitem2" the import
// slots; "act_info1" and "act_info2" hold their flags.
module merge_multi2<update=KZmerge_multi2_update> {
  KmultiBase &in<notify>;
  Mesh &outitem1[]<output>;
  Mesh &outitem2[]<output>;
  int act_info1[7]<output> = {0, 0, 0, 0, 0, 0, 0};
  int act_info2[7]<output> = {0, 0, 0, 0, 0, 0, 0};
};
