module file_check<update=KZfile_check_update> {
  int go_check<notify> = 0;
  string infile = "";
  int clear_output<notify> = 0;
  int suff_no = 0;
  int suffix_num = 0;
  string suffix_list[];
  int exist_check = 0;
  int exist<output> = 0;
  string outfile<output> = "";
  string filename<output> = "";
  int ok<output> = 0;
  int checked<output> = 0;
};
