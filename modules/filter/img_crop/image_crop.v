// A rectangle of pixel columns x_min .. x_max and rows y_min .. y_max cut out of a 2D colour image.
module image_crop<update=KZimage_crop_update> {
  Field &in<notify>;
  int x_min<notify> = 0;
  int x_max<notify> = 0;
  int y_min<notify> = 0;
  int y_max<notify> = 0;
  Field_Unif out<output> {
    ndim = 2;
    nspace = 2;
    node_data_type = 1;
  };
};
