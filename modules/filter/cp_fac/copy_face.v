// The surface of the mesh "in": its last surface cell set, or else the outer triangles of its first cell set.
module copy_face<update=KZcopy_face_update> {
  Field &in<notify>;
  int through<notify> = 1;
  Field out<output>;
};
