// The slice editor on a CT volume, as studio's network holds it: the CT volume "ct" (filled by the main job's
// example from its raw file), the ROI volume "roi" on the same grid, the CT and ROI information, and the editor
// with group 1's threshold range 400..3000 in the ROI information and hole filling on; and the 3D ROI editor on
// the same volumes, group 1 selected, previews by pick.
group CtInfo {
  int pm = 1;
  int mmx_val[2] = {-1000, 3000};
};
CtInfo ctinfo;
Field_Unif ct { nspace = 3; ndim = 3; };
Field_Unif roi { nspace = 3; ndim = 3; };
KroiForm roiinfo {
  thres = {1, 0, 0, 0, 0, 0, 0};
  all_thval = {400, 3000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
};
roi_2d_control editor {
  in_org => <-.ct;
  in_ctm => <-.ctinfo;
  roi_data => <-.roi;
  status => <-.roiinfo;
  roigrp = 1;
  axis = 2;
  data = 0;
  apaint = 1;
};
roi_3d_control editor3d {
  in => <-.ct;
  roi_data => <-.roi;
  roigrp = 1;
  mode = 0;
};
