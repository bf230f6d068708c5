module external_solver<update=KZexternal_solver_update> {
  int execute<notify> = 0;
  ptr internal<nosave>;
  int interupt = 0;
  KmenuStatus &menuStatus;
};
