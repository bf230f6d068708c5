// The node coordinates of a 2D mesh in the pixel units of a 2D image of the ROI volume ("round": nearest pixel,
// else rounded down), with the mesh's cells; "stock" keeps the coordinates last converted.
module conv_roimesh<update=KZconv_roimesh_update> {
  Field &in<notify>;
  Field &crd_in<notify>;
  int round<notify> = 1;
  Field out<output>;
  group stock<output> {
    int nnodes = 0;
    float coord[nnodes][2];
  };
};
