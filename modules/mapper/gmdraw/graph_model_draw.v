// Every accepted entry of the model summary drawn on the analysis model in its own colour: an entry's shells as
// they are and its solids by their outer faces, one "Tri" set each; rebuilt on every update.
module graph_model_draw<update=KZgraph_model_draw_update> {
  Field &in<notify>;
  KmodelSum &model_in<notify>;
  Field out<output>;
};
