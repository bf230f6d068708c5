// A copy of the solid or the shell cell set of the mesh "in" ("select_fact" chooses), with all its nodes.
module copy_mesh<update=KZcopy_mesh_update> {
  Field &in<notify>;
  int select_fact<notify> = 0;
  Field out<output>;
};
