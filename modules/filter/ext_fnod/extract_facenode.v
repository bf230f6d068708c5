// The outer faces of the cell set of "in" as one triangle set in "out", with the node values kept on the surface
// only (the other nodes 0, the null value) and the input's value range; recomputed on every update.
module extract_facenode<update=KZextract_facenode_update> {
  Field &in<notify>;
  Field out<output>;
};
