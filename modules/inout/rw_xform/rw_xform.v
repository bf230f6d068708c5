module rw_xform<update=KZrw_xform_update> {
  group &xform;
  string in_filename<notify> = "";
  string ot_filename<notify> = "";
  double offset1 = 0;
  double offset2 = 0;
  double offset3 = 0;
};
