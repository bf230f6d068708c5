// Module axis_mesh: a triad or ruled axes with ticks and numbers around the common extent of the used mesh
// blocks.
module axis_mesh : axis_base<update=KZaxis_mesh_update> {
  KmultiBase &in<notify>;
};
