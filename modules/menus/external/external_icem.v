module external_icem<update=KZexternal_icem_update> {
  int execute<notify> = 0;
  string dirname = "";
  ptr internal<nosave>;
  int interupt = 0;
  KmenuStatus &menuStatus;
};
