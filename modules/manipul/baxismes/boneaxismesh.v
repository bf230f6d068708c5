module boneaxismesh : boneaxis_base<update=KZboneaxismesh_update> {
  KmultiBase in<notify>;
  float roi_min[2]<notify> = {0, 0};
  float roi_max[2] = {0, 0};
  int out_clear<output> = 0;
};
