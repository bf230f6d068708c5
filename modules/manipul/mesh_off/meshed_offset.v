module meshed_offset<update=KZmeshed_offset_update> {
  KsetForm setForm<notify>;
  group info<output> {
    int offset_ok = 0;
    int error_no = 0;
  };
  string filename<notify> = "";
  string orgname = "";
  int accept<notify> = 0;
  int delete<notify> = 0;
  Field iout;
  int setform_seq = 0;
};
