// The key-frame editor of the view animation (anim_edit) and its key-frame file.
//
// Key frame k of the list is element k-1 of the animation group's "frame"; list entry 0 is the header. The
// list group "edt_out" carries what the panel shows: "num" entries, their "labels" and divides ("arrdiv"), the
// divide given to new key frames ("fram_rate"), the remembered selection ("now_select") and the number of
// animation steps ("total_frame").
#pragma once

#include "om.h"

inline constexpr int KZ_ANIM_MAX = 100;  // key frames in a list

int KZanim_edit_update(OMobj_id obj, unsigned event_mask, int seq_num);
// The steps: 1 on success (also when a request does nothing), -1 after the report.
int KZfunc_anim_edit_init(int select, OMobj_id anim, OMobj_id list);
int KZfunc_anim_edit_read(const char* path, OMobj_id anim, OMobj_id list);
int KZfunc_anim_edit_write(const char* path, OMobj_id anim);
int KZfunc_anim_edit_add(OMobj_id view, OMobj_id anim, OMobj_id list, int* new_select);
int KZfunc_anim_edit_ins(int select, OMobj_id view, OMobj_id anim, OMobj_id list, int* new_select);
int KZfunc_anim_edit_chg(int select, OMobj_id view, OMobj_id anim, OMobj_id list);
int KZfunc_anim_edit_del(int select, OMobj_id anim, OMobj_id list, int* new_select);
// direction 0 up, 1 down
int KZfunc_anim_edit_updown(int select, int direction, OMobj_id anim, OMobj_id list, int* new_select);
int KZfunc_anim_edit_select(int select, OMobj_id view, OMobj_id anim, OMobj_id list);
