// Every node of the surface "in.surfdata" coloured by its part in the boundary conditions: red in an accepted
// load case, blue in an accepted constraint case (over red), white otherwise.
module merge_custom<update=KZmerge_custom_update> {
  group in<notify> {
    Mesh &surfdata<notify>;
    KforceForm &forceForm<notify>;
    KlimitForm &limitForm<notify>;
  };
  Field nddata<output>;
};
