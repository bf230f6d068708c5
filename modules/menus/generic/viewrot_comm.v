module viewrot_comm<update=KZviewrot_comm_update> {
  double degree = 90;
  int type0_go<notify> = 0;
  int type1_go<notify> = 0;
  int type2_go<notify> = 0;
  string type0_comm<output> = "";
  string type1_comm<output> = "";
  string type2_comm<output> = "";
};
