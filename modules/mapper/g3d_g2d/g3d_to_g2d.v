// Module g3d_to_g2d: a 3D geometry laid into the 2D frame of a four-node plane (origin at the plane's first
// node, x along its first edge), its cell sets copied.
module g3d_to_g2d<update=KZg3d_to_g2d_update> {
  Field &geom_in<notify>;
  Field &plane_in<notify>;
  Field out<output> {
    nspace = 2;
  };
};
