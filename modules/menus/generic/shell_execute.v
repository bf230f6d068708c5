module shell_execute<update=KZshell_execute_update> {
  string file_to_path = "";
  int execute<notify> = 0;
};
