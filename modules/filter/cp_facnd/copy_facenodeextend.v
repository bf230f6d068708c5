// Outer triangles of the selected solid groups of the mesh "in", with the byte "shell-flag" per node that
// marks the nodes of its shell cell set.
module copy_facenodeextend<update=KZcopy_facenodeextend_update> {
  Field &in<notify>;
  KgeomAfterForm &geom_in<notify>;
  int through<notify> = 1;
  int solid_fact<notify> = 0;
  Field out<output>;
};
