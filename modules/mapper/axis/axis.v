// Module axis: a triad or ruled axes with ticks and numbers around the coordinate extent of a field.
module axis : axis_base<update=KZaxis_update> {
  Field &in<notify>;
};
