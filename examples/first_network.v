// The first network of studio: the shared status group and the settings group of a project, joined by a
// link, as the application's network declares them, and the readers that deliver the open project to the rest of
// the network: settings, analysis model, properties, loads and analysis steps, each with the counts it publishes,
// and its CT volume and ROI as fields; the load panel's list of the load cases in use. The readers read the working
// copy (menuStatus.prjname), which the controller made of the project and upgraded from older layouts, never the
// user's stored files; until the controller opens a project prjname is empty and the readers load nothing.
// studio loads it, runs until nothing is left to do and ends with 0:
//     build/release/studio examples/first_network.v
KmenuStatus menuStatus {
  temp_dir = "temp";
  prjname = "";
};
// The project controller: with menuStatus.filename and temp_dir set, a change of openend opens the project into the
// work folder as its working copy (studio <project>.sys does this) and publishes the project's file flags.
controller project {
  out => <-.menuStatus;
  edition = 1;
};
KsetForm settings;
string work_dir => menuStatus.temp_dir;
read_set settings_reader {
  filename => <-.menuStatus.prjname;
  visible = 1;
  mode = 1;
};
read_after_geom model_reader {
  filename => <-.menuStatus.prjname;
  with_baxis = 1;
};
read_prop prop_reader {
  filename => <-.menuStatus.prjname;
};
read_forc forc_reader {
  filename => <-.menuStatus.prjname;
};
read_cond cond_reader {
  filename => <-.menuStatus.prjname;
};
// The load panel's list of the project's load cases (those in use), rebuilt when the loads are read.
select_load_group load_cases {
  forceForm => <-.forc_reader.out4;
  update => <-.forc_reader.out_info.force_grp;
  ncase => <-.forc_reader.out4.ncase;
  displayMode = 1;
};
// The results of the open project: the stored load steps listed, and step 2 loaded into the result field. A project
// without results lists none (filetype 1: its stress file, else the solver's work file of an unfinished analysis,
// else nothing, said only in step_list.errorNo), and no step is loaded.
read_solvpre step_list {
  filename => <-.menuStatus.prjname;
  filetype = 1;
};
read_solver step_loader {
  basename => <-.step_list.out.basename;
  solvname => <-.step_list.out.solvname;
  maxstep => <-.step_list.out.maxstep;
  parsechk => <-.step_list.out.prechk;
  steparr => <-.step_list.out.calcstep;
  timearr => <-.step_list.out.calctime;
  step = 2;
};
// The fringe items of the loaded result, for the solver version its step was written by.
result_fringe fringe_items {
  in => <-.step_loader.out;
};
read_ctroi ctroi_reader {
  filename => <-.menuStatus.prjname;
  ctm_read = 1;
  roi_read = 1;
  edition = 1;
};
