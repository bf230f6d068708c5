module read_ctroi<update=KZread_ctroi_update> {
  string filename<notify> = "";
  int ctm_read<notify> = 0;
  int roi_read<notify> = 0;
  int all_range<notify> = 0;
  int creator<notify> = 0;
  int edition<notify> = 1;
  Field_Rect ctm_out<output> {
    ndim = 3;
    nspace = 3;
    node_data_type = 2;
  };
  Field_Rect roi_out<output> {
    ndim = 3;
    nspace = 3;
    node_data_type = 1;
  };
  KctmForm ctmform_out<output>;
  KroiForm roiform_out<output>;
  group info<output> {
    int dims[3] = {0, 0, 0};
    float dsize[3] = {0, 0, 0};
  };
};
