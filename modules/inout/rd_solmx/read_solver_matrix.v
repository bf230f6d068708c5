// read_solver's load of one stored step from the files of `filename`, moved into the frame of the registration
// transform file `mtxname` (none when shorter than 3 characters).
module read_solver_matrix : read_solver_base<update=KZread_solver_matrix_update> {
  string filename<notify> = "";
  string mtxname<notify> = "";
};
