// Module cell_extract: single cells of a triangle or tetrahedron mesh picked by their distance from a slice
// position, or by rank of size or aspect ratio (kept sorted in "stock"), with the picked range as text.
module cell_extract<update=KZcell_extract_update> {
  Field &in<notify>;
  int select_fact<notify> = 0;
  int mode<notify> = 0;
  int max_cell<notify> = 10;
  int select<notify> = 0;
  int cell_no<notify> = 1;
  int reverse<notify> = 0;
  int m1_vis<notify> = 1;
  int m1_slice<notify> = 0;
  double m1_position<notify> = 0;
  group stock {
    int ncells = 0;
    int celltype = 0;
    int m2list[ncells];
    float m2value[ncells];
    int m3list[ncells];
    float m3value[ncells];
    string m2string = "";
    string m3string = "";
  };
  Field out<output>;
  Field out2<output>;
};
