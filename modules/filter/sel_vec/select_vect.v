// The chosen node vector of the loaded step (the displacement, or the load, contact or constraint force of a node
// list) on all nodes of the result, with the cells of the element groups switched on, its norm and component
// ranges set for the glyphs. opt_flag[i] = i names list i for every list item.
module select_vect<update=KZselect_vect_update> {
  KresultBase &in<notify>;
  KgeomAfterForm &geom_in<notify>;
  int active<notify> = 1;
  int comp<notify> = 0;
  int opt_flag[]<notify> = {0, 1, 2, 3};
  int unit_node[]<notify> = {0, 1, 1, 1};
  int unit_load<notify> = 0;
  int select_fact<notify> = 0;
  int select_mmx<notify> = 0;
  int solid_fact<notify> = 0;
  int shell_fact<notify> = 0;
  Field out<output>;
};
