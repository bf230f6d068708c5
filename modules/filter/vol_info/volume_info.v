// A rectilinear grid over the chosen CT sub-range with the volume's true coordinates: pixel spacing and origin
// in x and y, the slice positions in z.
module volume_info<update=KZvolume_info_update> {
  Field &in<notify>;
  KctmForm &form_in<notify>;
  Mesh_Rect out<output> {
    ndim = 3;
    nspace = 3;
  };
};
