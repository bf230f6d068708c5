// The slice views of ROI editing over the CT volume "org_in" and the ROI volume "roi_in": "dselect" 0 a grey CT
// slice with the ROI outlines, 1 a colour ROI slice, 2 a maximum-intensity slab with the outlines of the ROI slab,
// 3 a filtered CT slice (settings "fil_in") with the outlines and its value range.
module slicer_roiedit<update=KZslicer_roiedit_update> {
  Field &org_in<notify>;
  KctmForm &ctm_in<notify>;
  Field &roi_in<notify>;
  KfilterForm &fil_in<notify>;
  int all_mode<notify> = 1;
  int roigrp<notify> = 1;
  int dselect<notify> = 0;
  int axis<notify> = 2;
  int plane<notify> = 0;
  int thick1<notify> = 0;
  int thick2<notify> = 0;
  int iso_vis<notify> = 0;
  int min<notify> = 0;
  int max<notify> = 1000;
  Field_Unif img_out<output> {
    nspace = 2;
    ndim = 2;
  };
  Field_Unif dat_out<output> {
    nspace = 2;
    ndim = 2;
  };
  Field geo_out<output>;
  double position<output> = 0;
  double minpos<output> = 0;
  double maxpos<output> = 0;
  int fil_min<output> = 0;
  int fil_max<output> = 0;
};
