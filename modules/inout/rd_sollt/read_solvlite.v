// read_solver's members without the parse check, the model field, the conditions and the change flag.
module read_solvlite : read_solver_base<update=KZread_solvlite_update> {
  -parsechk;
  -out_c1;
  -out_c2;
  -out_c3;
  -out_c4;
  -out_c5;
  -result_change;
};
