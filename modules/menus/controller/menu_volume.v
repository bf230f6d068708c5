module menu_volume<update=KZmenu_volume_update> {
  int visible<notify> = 0;
  int nnodes<notify> = 0;
  int setmenu<output> = 0;
  int setunread<output> = 0;
};
