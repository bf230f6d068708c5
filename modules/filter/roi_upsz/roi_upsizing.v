// The ROI bit volume refined and/or padded: copied, with three empty voxels on every side ("oversize"), or with
// one (mode 1) or two (mode 2) slices inserted between neighbouring slices by shape-based interpolation of the
// flagged groups; "now_data_mode" tells which product "out" holds. A change of the ROI volume flags brings back the plain copy.
module roi_upsizing<update=KZroi_upsizing_update> {
  Field_Rect &in<notify>;
  KroiForm &roi_in<notify>;
  int mode = 0;
  int oversize = 0;
  int go_calc<notify> = 0;
  Field_Rect out<output> {
    ndim = 3;
    nspace = 3;
    node_data_type = 1;
  };
  int now_data_mode<output> = 0;
};
