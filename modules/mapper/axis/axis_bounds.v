// Module axis_bounds: a triad or ruled axes with ticks and numbers around a field's extent as placed by its
// transform, with that box drawn.
module axis_bounds : axis_base<update=KZaxis_bounds_update> {
  Field &in<notify>;
};
