// The crop box of the CT volume "in" (crop box and signedness from "form_in") as six reduced-resolution faces of a
// brick, thinned by "factor" and windowed by "min" and "max". "active" 0 shows nothing.
module down_brick<update=KZdown_brick_update> {
  Field &in<notify>;
  KctmForm &form_in<notify>;
  int active<notify> = 1;
  int factor<notify> = 1;
  int min<notify> = 0;
  int max<notify> = 1000;
  Field out<output>;
};
