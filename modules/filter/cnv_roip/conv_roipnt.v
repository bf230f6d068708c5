// 2D points as integer pixel indices (column, row) inside a 2D image of the ROI volume; "stock" keeps the
// coordinates last converted.
module conv_roipnt<update=KZconv_roipnt_update> {
  Field &in<notify>;
  Field &crd_in<notify>;
  group out<output> {
    int nnodes = 0;
    int img_coord[nnodes][2];
  };
  group stock<output> {
    int nnodes = 0;
    float coord[nnodes][2];
  };
};
