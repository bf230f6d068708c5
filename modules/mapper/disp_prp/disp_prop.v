// One element set of the meshed model at a time, and the gap, contact and truss parameters of the property
// form: the stock holds the triangles of every solid and shell set and one cell set for each special set (gaps,
// contacts, trusses, empty ones included), so that spec_no names both the drawn set and the edited entry.
module disp_prop<update=KZdisp_prop_update> {
  Field &in<notify>;
  KgeomAfterForm &geom_in;
  int model_no<notify> = 0;
  int so_sh_select<notify> = 0;
  int spec_no<notify> = -1;
  int param_go<notify> = 0;
  double sphere_size<notify> = 1;
  Field stk_solid<output>;
  Field stk_shell<output>;
  Field stk_spec<output>;
  Field out_geom<output>;
  KpropForm &iout;
  int spec_type = 0;
  int gap_select_l = 0;
  double gap_coeff = 0;
  double gap_fric = 0;
  double gap_speed = 0;
  double touch_fric = 0;
  double touch_speed = 0;
  int truss_tension = 0;
  double truss_mag = 1;
  group &truss_db;
};
