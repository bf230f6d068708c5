// One colour point of a datamap: opacity v1 and hue, saturation and value v2 to v4.
group colormap_point {
  double v1 = 1;
  double v2 = 0;
  double v3 = 0;
  double v4 = 0;
};
// The colour scale of the fringe displays: one of eleven maps, in either direction.
module colormap<update=KZcolormap_update> {
  int colID<notify> = 0;
  int reverse<notify> = 0;
  int nPoint<output> = 0;
  colormap_point out[nPoint]<output>;
};
