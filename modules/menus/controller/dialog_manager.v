module dialog_manager<update=KZdialog_manager_update> {
  string openfile<notify>;
  string savefile<notify>;
  int closed<notify> = 0;
  int visible<notify> = 1;
  int exit<notify> = 0;
  KmenuStatus &menuStatus;
  int open_err<output> = 0;
  string filename<output> = "";
  int dlog_close<output> = 0;
  int dlog_exit<output> = 0;
  int sync<output> = 0;
};
