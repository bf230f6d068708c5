module read_image<update=KZread_image_update> {
  string filename<notify> = "";
  int flip<notify> = 1;
  int format<notify> = 0;
  Field_Unif out<output> {
    ndim = 2;
    nspace = 2;
  };
  group info<output> {
    int readed = 0;
    string mess = "";
    int x_dim = 0;
    int y_dim = 0;
    int init_xmin = 0;
    int init_ymin = 0;
    int init_xmax = 0;
    int init_ymax = 0;
  };
};
