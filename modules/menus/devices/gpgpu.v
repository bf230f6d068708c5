module gpgpu<update=KZgpgpu_update> {
  int visible<notify> = 0;
  group stock<output> {
    string gpu_info[5];
  };
};
