// The ROI groups of "roi_in" on CT slices of "org_in": "mode" 0 one slice across "axis", 1 a mosaic of dimen x
// dimen consecutive z slices from "start"; "dselect" 0 a grey CT image with the ROI outlines, 1 a colour image.
module slicer_roidisp<update=KZslicer_roidisp_update> {
  Field &org_in<notify>;
  KctmForm &ctm_in<notify>;
  Field &roi_in<notify>;
  int mode<notify> = 0;
  int all_mode<notify> = 1;
  int roigrp<notify> = 1;
  int dselect<notify> = 0;
  int axis<notify> = 2;
  int plane<notify> = 0;
  int start<notify> = 0;
  int dimen<notify> = 3;
  int min<notify> = 0;
  int max<notify> = 1000;
  Field_Unif img_out<output> {
    nspace = 2;
    ndim = 2;
  };
  Field geo_out<output>;
  double position<output> = 0;
  double minpos<output> = 0;
  double maxpos<output> = 0;
};
