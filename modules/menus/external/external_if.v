module external_if<update=KZexternal_if_update> {
  string filename<notify> = "";
  ptr internal<nosave>;
  int interupt = 0;
  KmenuStatus &menuStatus;
};
