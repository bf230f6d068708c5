// The dialog that chooses the solid material groups in use: a working copy of the accepted choice that the
// dialog edits, accepted back or cancelled, an empty choice signalled in "errorNo", and the choice's bit mask.
module model_detail_used<update=KZmodel_detail_used_update> {
  int newsync<notify> = 0;
  int visible<notify> = 0;
  int changed<notify> = 0;
  int accept<notify> = 0;
  int cancel<notify> = 0;
  int errorNo<output> = 0;
  int end<output> = 0;
  group stock {
    int in_bone[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    int in_other[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    int in_rubber[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    int ot_bone[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    int ot_other[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    int ot_rubber[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    int act_bone[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    int act_other[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    int act_rubber[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    int ot_flag = 0;
  };
};
