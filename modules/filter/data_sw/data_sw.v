// One link of the switch: refers to the switch's "in" or to nothing.
group data_sw_link {
};
// A link switch: element "index" of "links" refers to "in", every other element to nothing.
module data_sw<update=KZdata_sw_update> {
  group &in<notify>;
  int index<notify> = 0;
  int nlinks = 2;
  data_sw_link links[nlinks];
};
