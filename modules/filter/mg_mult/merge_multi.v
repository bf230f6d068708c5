// One list referring to the fields of every used mesh block (ROI slots, then import slots), so that one
// display can draw them all; "act_info" holds the 14 slot flags.
module merge_multi<update=KZmerge_multi_update> {
  KmultiBase &in<notify>;
  Mesh &outitem[]<output>;
  int act_info[14]<output> = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
};
