module avsbug<update=KZavsbug_update> {
  string in_name<notify> = "";
  string out_name<output> = "";
};
