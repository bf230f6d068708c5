// A selected part of the model ("model_in") copied into the working entry 10 of the model summary "iout"; a new
// model field ("in") empties the summary.
module graph_extract1<update=KZgraph_extract1_update> {
  Field &in<notify>;
  KmodelForm &model_in<notify>;
  KmodelSum &iout;
};
