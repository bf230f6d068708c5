// The first network of studio: the shared status group and the settings group of a project, joined by a
// link, as the application's network declares them. studio loads it, runs until nothing is left to do and
// ends with 0:   build/release/studio examples/first_network.v
KmenuStatus menuStatus {
  temp_dir = "temp";
  prjname = "vx_tmp";
};
KsetForm settings;
string work_dir => menuStatus.temp_dir;
