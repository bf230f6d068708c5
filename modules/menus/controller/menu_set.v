module menu_set<update=KZmenu_set_update> {
  int menu<notify> = 0;
  int setval<notify> = 0;
  int setmenus[]<notify>;
  int outmenu<output> = 0;
};
