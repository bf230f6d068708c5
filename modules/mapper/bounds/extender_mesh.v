// Module extender_mesh: one line from the minimum to the maximum corner of the common extent of the used mesh
// blocks, so that its output's extent is that union.
module extender_mesh<update=KZextender_mesh_update> {
  KmultiBase &in<notify>;
  Field out<output>;
};
