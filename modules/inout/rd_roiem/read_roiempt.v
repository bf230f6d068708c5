module read_roiempt<update=KZread_roiempt_update> {
  string filename<notify> = "";
  Field_Rect empt_out<output> {
    ndim = 3;
    nspace = 3;
  };
  group info<output> {
    int dims[3] = {0, 0, 0};
    float dsize[3] = {0, 0, 0};
  };
};
