module proj_check<update=KZproj_check_update> {
  int edition = 1;
  int process<notify> = 0;
  int filetype<notify> = 0;
  int ui_active<notify> = 0;
  string filename<notify> = "";
  string ui_filename<notify> = "";
  int warn_dialog<output> = 0;
  string projname<output> = "";
  int projtype<output> = 0;
};
