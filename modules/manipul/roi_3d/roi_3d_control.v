// The 3D ROI editor: marks a preview region in bit 7 of the ROI volume "roi_data" (by pick, box, separation at a
// CT threshold or a primitive solid) and extracts, deletes, moves or copies it between ROI groups.
module roi_3d_control<update=KZroi_3d_control_update> {
  Field &in<notify>;
  group &prim_in<notify>;
  group &mat_in;
  group &roi_xform;
  float pick_in[]<notify>;
  float roi_min[]<notify>;
  float roi_max[];
  group stock {
    int pick_set = 0;
    float pick_val[6] = {0, 0, 0, 0, 0, 0};
    int box_set = 0;
    float box_val[4] = {0, 0, 0, 0};
    int exec_flag = 0;
  };
  int refresh<notify> = 0;
  int preview<notify> = 0;
  int undo<notify> = 0;
  int extract<notify> = 0;
  int delete<notify> = 0;
  int trans<notify> = 0;
  int copy<notify> = 0;
  int des_del<notify> = 0;
  int mode<notify> = 0;
  int edition = 0;
  int factor = 0;
  int roigrp = 1;
  int des_roigrp = 1;
  int mous_act = 0;
  Field &roi_data<output>;
  Field out<output>;
  Field out2<output>;
  Field out3<output>;
};
