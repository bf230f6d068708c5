module read_geoprop<update=KZread_geoprop_update> {
  string filename<notify> = "";
  int changed_type<notify> = 0;
  Field out<output>;
  KgeomAfterForm out2<output>;
  KpropForm out3<output>;
  KmeshForm out4<output>;
};
