module mux_model : mux<update=KZmux_model_update> {
  int output_bone<output> = 0;
  int output_other<output> = 0;
  int output_rubb<output> = 0;
  int output_type<output> = 0;
};
