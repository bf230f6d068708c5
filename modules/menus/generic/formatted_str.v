module formatted_str<update=KZformatted_str_update> {
  int type<notify> = 0;
  int column<notify> = 2;
  string added_str<notify> = "";
  string out_formatted<output> = "";
};
