// The primitive tool solid of the primitive editor: tetrahedra, prisms and hexahedra over its nodes, its box and
// local axes, the centre marker ("cent_") and the direction marker ("disp_") whose arrays follow their counts.
group KprimBase {
  int nnodes = 0;
  int ntetra = 0;
  int nprism = 0;
  int nhexa = 0;
  float coord[nnodes][3];
  float extents[6] = {0, 0, 0, 1, 1, 1};
  int tetra_list[ntetra][4];
  int prism_list[nprism][6];
  int hexa_list[nhexa][8];
  float local_xvec[3] = {1, 0, 0};
  float local_yvec[3] = {0, 1, 0};
  float local_zvec[3] = {0, 0, 1};
  int cent_nnodes = 0;
  int cent_nlines = 0;
  float cent_base[3] = {0, 0, 0};
  float cent_coord[cent_nnodes][3];
  float cent_color[cent_nnodes][3];
  int cent_lists[cent_nlines][2];
  int disp_nnodes = 0;
  int disp_nlines = 0;
  float disp_base[3] = {0, 0, 0};
  float disp_coord[disp_nnodes][3];
  float disp_color[disp_nnodes][3];
  int disp_lists[disp_nlines][2];
};
// The display switches and picked points of the primitive and surface editors.
group KpickDraw {
  int visible[3] = {1, 1, 1};
  int type = 0;
  int npick = 0;
  float picks[6] = {0, 0, 0, 0, 0, 0};
  double pick_radii = 1;
};
// A list widget's selection: the selected line numbers (a list with a header has it as line 0).
group KselectList {
  int numSelectedItems = 0;
  int selectedItems[];
};
