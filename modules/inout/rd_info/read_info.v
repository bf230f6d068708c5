module read_info<update=KZread_info_update> {
  string filename<notify> = "";
  int visible<notify> = 0;
  group stock<output> {
    KsetForm setform;
    KctmForm ctmform;
    KroiForm roiform;
    KphanForm phanform;
    KmeshForm meshform;
    KbaxisForm baxis1form;
    KgeomBeforeForm geomform_before;
    KgeomAfterForm geomform_after;
    KbaxisForm baxis2form;
    KpropForm propform;
    KforceForm forceform;
    KlimitForm limitform;
    KvelocForm velocform;
    KtimesForm timesform;
  };
  group progress<output> {
    int ctm = 0;
    int roi = 0;
    int phan = 0;
    int mesh = 0;
    int geom = 0;
    int prop = 0;
    int forc = 0;
    int bstr = 0;
  };
  group messages<output> {
    int mesh_column = 0;
    string mesh_info[14];
  };
};
