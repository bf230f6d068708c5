// The cells of the selected solid or shell groups of the mesh "in" ("geom_in" gives the groups) as one cell
// set, with all its nodes.
module copy_meshextend<update=KZcopy_meshextend_update> {
  Field &in<notify>;
  KgeomAfterForm &geom_in<notify>;
  int select_fact<notify> = 0;
  int solid_fact<notify> = 0;
  int shell_fact<notify> = 0;
  Field out<output>;
};
