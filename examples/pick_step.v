// A second step after the project is open: the result step loader of examples/first_network.v picks load step 3.
// studio loads and runs each network file to idle before the next, so this pick acts on the steps that the
// earlier files listed:
//     build/release/studio examples/first_network.v build/sample/open_project.v examples/pick_step.v \
//       -print=step_list.out.calcstep -print=step_loader.out_e3.now_step
step_loader.step = 3;
