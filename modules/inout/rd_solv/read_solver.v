module read_solver : read_solver_base<update=KZread_solver_update>;
