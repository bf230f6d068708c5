// The graph extraction on the open project (after first_network.v and the project's open_project.v): the ten
// solids of every material group with the largest equivalent stress of the step the network loaded, read from
// the project's result files, go into the working entry 10 of the model summary once
// examples/graph_top10_execute.v sets "execute".
KmodelSum summary;
graph_extract2 top_stress {
  in => <-.model_reader.out;
  geom_in => <-.model_reader.out2;
  iout => <-.summary;
  basename => <-.menuStatus.prjname;
  solvname => <-.menuStatus.prjname;
  solv_no => <-.step_loader.step;
  data_type = 1;
  solv_so = 6;
  seqtype = 0;
  seqnums = 10;
  solid_fact = 1073741823;
};
