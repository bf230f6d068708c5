module external_mesh<update=KZexternal_mesh_update> {
  int execute<notify> = 0;
  ptr internal<nosave>;
  int interupt = 0;
  KmenuStatus &menuStatus;
};
