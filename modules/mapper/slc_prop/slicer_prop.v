// A z slice ("plane", from the crop box's start) of the CT volume file of the project "filename" as a grey image:
// "mode" 0 masked by the project's ROI file, 1 whole.
module slicer_prop<update=KZslicer_prop_update> {
  string filename<notify> = "";
  int mode<notify> = 1;
  int plane<notify> = 0;
  Field_Unif img_out<output> {
    nspace = 2;
    ndim = 2;
  };
};
