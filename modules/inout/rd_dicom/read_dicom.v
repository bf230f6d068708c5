module read_dicom<update=KZread_dicom_update> {
  string filename<notify> = "";
  string dicom_list = "";
  int dir_change<notify> = 0;
  int dir_selected = 0;
  int file_no<notify> = 0;
  int accept<notify> = 0;
  int cancel<notify> = 0;
  string dicom_name<output> = "";
  group info {
    int activate = 0;
    string name1 = "";
    string name2 = "";
    int stock_all = 0;
    string all_string[stock_all];
    int stock_series = 0;
    string series_string[stock_series];
    int series_sum[stock_series];
    int series_pnt[stock_series];
    int series_now = 0;
    int stock_extract = 0;
    int extract_numb[stock_extract];
    double extract_slc[stock_extract];
    int range_on = 0;
    int range1 = 0;
    int range2 = 0;
    int dir_ncolumn = 1;
    string dir_string[dir_ncolumn];
    int file_ncolumn = 1;
    string file_string[file_ncolumn];
  };
  Field_Unif out<output> {
    ndim = 2;
    nspace = 2;
    nnode_data = 1;
  };
};
