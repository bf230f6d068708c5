module write_image<update=KZwrite_image_update, delete=KZwrite_image_delete> {
  group &in;
  string filename<notify> = "";
  string filename_tic<notify> = "";
  int count = 0;
  int format = 8;
  int flip = 1;
  int filetype = 0;
  int depth = 0;
  int colortype = 0;
  int compresstype = 0;
  double compressqual = 75;
  int reducetype = 0;
  ptr local_ptr<nosave>;
};
