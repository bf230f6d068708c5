module control_others<update=KZcontrol_others_update> {
  int access_no = 0;
  int filetype = 0;
  string fname<notify> = "";
  int spec<notify> = 0;
  int stock[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  int delete[10]<notify> = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  int errno<output> = 0;
  int delsync<output> = 0;
  int delno<output> = 0;
  int edition = 1;
  group &relative;
  KmenuStatus &stat;
};
