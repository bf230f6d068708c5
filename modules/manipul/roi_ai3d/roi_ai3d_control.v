// The ROI editor for segmentation results: on a change of "refresh" draws the outlines of what the item selected
// in the label-to-ROI mapping's list ("list_sel") would bring into its assigned ROI ("roigrp"): coloured in "out"
// and "out2", the rest of that ROI plain in "out3" and "out4".
module roi_ai3d_control<update=KZroi_ai3d_control_update> {
  int refresh<notify> = 0;
  int roigrp = 0;
  int bone_num = 0;
  int list_sel = 0;
  int roidisp = 0;
  int list_init = 0;
  Field &roiorg_in;
  Field &roiseg_in;
  int list_arr[];
  byte orglist_arr[];
  Field out<output>;
  Field out2<output>;
  Field out3<output>;
  Field out4<output>;
  int mode = 0;
  int m2_activate = 0;
  int end = 0;
};
