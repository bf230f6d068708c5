module edit_material<update=KZedit_material_update> {
  Mesh in<notify>;
  Field roi_in<notify>;
  KgeomBeforeForm iout;
  int factor_type<notify> = 0;
  int so_select<notify> = 0;
  int sh_select<notify> = 0;
  int sh_set<notify> = 0;
  Field out_geom<output>;
  group info {
    int shuse_bone = 1;
    int shuse_other = 0;
    int shdsp_bone = 0;
    int shdsp_other = 0;
    int so_all = 0;
    int so_bone = 0;
    int so_other = 0;
    int so_rubb = 0;
    int so_nonuse = 0;
  };
};
