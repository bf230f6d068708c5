// The 3D filter extraction: filters and thresholds the CT volume "in_org" along its three axes, merges the three
// bit volumes by vote, previews the region connected to a picked point and writes it into the ROI volume
// "roi_data" (one ROI bit, "md2_roigrp"). Its volumes live in bit files in "tmpdir"; "stock" records which of
// them are valid.
module roi_effect<update=KZroi_effect_update> {
  Field &in_org<notify>;
  group &in_ctm;
  group &in_filter;
  string tmpdir = "";
  int dispmode = 0;
  int redraw<notify> = 0;
  int md1_threstype = 0;
  int md1_thresval = 0;
  int md1_gocalc<notify> = 0;
  int md1_clear<notify> = 0;
  int md2_pickact = 0;
  float md2_pickin[3]<notify> = {0, 0, 0};
  int md2_preview<notify> = 0;
  int md2_roigrp = 1;
  int md2_execute<notify> = 0;
  Field &roi_data<output>;
  Field out<output>;
  Field out2<output>;
  Field out3<output>;
  group stock {
    int pick_set = 0;
    float pick_val[3] = {0, 0, 0};
    int stk_org = 0;
    int stk_img = 0;
  };
};
