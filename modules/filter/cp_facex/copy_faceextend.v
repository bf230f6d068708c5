// Outer triangles of the selected solid groups of the mesh "in", or the cells of its selected shell groups
// ("geom_in" gives the groups): one cell set per group, or one merged cell set with "linkface" 1.
module copy_faceextend<update=KZcopy_faceextend_update> {
  Field &in<notify>;
  KgeomAfterForm &geom_in<notify>;
  int through<notify> = 1;
  int linkface<notify> = 0;
  int select_fact<notify> = 0;
  int solid_fact<notify> = 0;
  int shell_fact<notify> = 0;
  Field out<output>;
};
