// Module bounds: the bounding box of a field as twelve edges.
module bounds<update=KZbounds_update> {
  Field &in<notify>;
  Field out<output>;
};
