module timelag<struct=TimelagStruct_Desc__stub, update=KZtimelag_update, delete=KZtimelag_delete> {
  int ActSync<notify> = 0;
  int time<notify> = 0;
  int complete<output> = 0;
};
