// The load panel's list of load cases: one line per case of "forceForm" (every case, or with displayMode not 0
// only those in use), the three selection indices kept in step, and a new case appended on "addLoad".
module select_load_group<update=KZselect_load_group_update> {
  KforceForm &forceForm;
  int update<notify> = 0;
  int ncase<notify> = 0;
  int displayMode = 0;
  int selectNo<notify> = 0;
  int selectExtNo<notify> = 0;
  int selectLoadNo = 0;
  int addLoad<notify> = 0;
  int listNum<output> = 0;
  string extendList[listNum]<output>;
  int own_seq = 0;
};
