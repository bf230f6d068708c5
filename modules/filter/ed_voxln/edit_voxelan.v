// Up to four quadrilateral views with one float per node, joined into one triangle mesh coloured by value ×
// rate, view k turned by k quarter turns about z; "data_changed" is 1 when a view changed in the event.
module edit_voxelan<update=KZedit_voxelan_update> {
  Mesh &in1<notify>;
  Mesh &in2<notify>;
  Mesh &in3<notify>;
  Mesh &in4<notify>;
  double offset1<notify> = 0;
  double offset2<notify> = 0;
  double r_rate<notify> = 1;
  double g_rate<notify> = 1;
  double b_rate<notify> = 1;
  Field out<output>;
  int data_changed<output> = 0;
};
