// The triangle surface "in" with a colour per node from its byte component: white for 0, cyan otherwise.
module copy_facecolors<update=KZcopy_facecolors_update> {
  Field &in<notify>;
  int through<notify> = 1;
  Field out<output>;
};
