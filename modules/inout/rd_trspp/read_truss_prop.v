group read_truss_prop_row {
  double strain = 0;
  double tension = 0;
};
group read_truss_prop_entry {
  group tension {
    int id = 0;
    string name = "";
    read_truss_prop_row table[];
    double mag = 1;
  };
};
group read_truss_prop_group {
  string name = "";
  int nprop = 0;
  read_truss_prop_entry trusses[nprop];
};
group read_truss_prop_db {
  int truss_ngrp = 0;
  read_truss_prop_group truss_group[truss_ngrp];
};
module read_truss_prop<update=KZread_truss_prop_update> {
  string filename<notify> = "";
  int initialize = 0;
  int reread_db<notify> = 0;
  group &trusses<notify>;
  string prjorg<notify> = "";
  group &prop;
  read_truss_prop_db base_db<output>;
  read_truss_prop_db proj_db<output>;
  int ngroup<output> = 0;
  int selected_group<notify> = 0;
  string group_names[ngroup]<output>;
  string tension_names[]<output>;
  group &selected_db<output>;
};
