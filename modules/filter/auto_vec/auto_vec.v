// The glyph length of a vector item from the model's size: the bounding-box diagonal times mult as length, and
// divided by the item's largest value (unless the glyphs are normalised) as vec_length.
module auto_vec<update=KZauto_vec_update> {
  KresultBase &in<notify>;
  int autoSet<notify> = 1;
  int comp<notify> = 0;
  int opt_flag[]<notify> = {0, 1, 2, 3};
  int unit_node[]<notify> = {0, 1, 1, 1};
  int unit_load<notify> = 0;
  double mult<notify> = 0.1;
  int vectNorm<notify> = 0;
  double length<output> = 1;
  double vec_length<output> = 1;
};
