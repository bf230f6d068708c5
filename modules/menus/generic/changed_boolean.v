module changed_boolean<update=KZchanged_boolean_update> {
  int inval<notify> = 0;
  int otval<output> = 0;
};
