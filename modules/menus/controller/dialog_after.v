module dialog_after<update=KZdialog_after_update> {
  int cl_yes<notify> = 0;
  int cl_no<notify> = 0;
  int ex_yes<notify> = 0;
  int ex_no<notify> = 0;
  int ex_cancel<notify> = 0;
  KmenuStatus &menuStatus;
  int sync<output> = 0;
};
