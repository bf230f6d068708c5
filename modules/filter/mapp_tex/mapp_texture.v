// The 2 x 2 quad an image is drawn on as a texture: the image's aspect ratio inside the square -1 .. 1 for an
// area of "width" x "height".
module mapp_texture<update=KZmapp_texture_update> {
  Field &in<notify>;
  int width<notify> = 400;
  int height<notify> = 400;
  Mesh_Unif out<output> {
    ndim = 2;
    nspace = 2;
  };
};
