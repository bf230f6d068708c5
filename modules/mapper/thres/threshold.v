// Module threshold: the part of a field at or below, at or above, between or outside two levels: node data
// clipped through the cells, or whole cells kept by their cell data.
module threshold<update=KZthreshold_update> {
  Field &in<notify>;
  int mode<notify> = 0;
  double level1<notify> = 0;
  double level2<notify> = 1;
  Field stock1;
  Field stock2;
  Field out<output>;
  group info<output> {
    int cell_type = 0;
    int all_ncells = 0;
    int ext_ncells = 0;
  };
};
