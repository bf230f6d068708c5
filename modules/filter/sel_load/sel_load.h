// Module select_load_group: the load panel's list of load cases and its selection.
#pragma once

#include <string>

#include "om.h"

// One line of the list: "[n] " and the case's name, cut from its front to a width of 24 (an ASCII character
// counts 1, any other character 2; a UTF-8 sequence is never split): the start, "-" and the longest tail of
// whole characters that fits.
std::string KZselect_load_group_line(int number, const std::string& name);

int KZselect_load_group_list(OMobj_id mod, OMobj_id force, int ncase, int select_ext_no, int select_load_no,
                             int display_mode);
int KZselect_load_group_select_no(OMobj_id mod, OMobj_id force, int ncase, int select_no, int select_load_no,
                                  int display_mode);
int KZselect_load_group_select_ext_no(OMobj_id mod, OMobj_id force, int ncase, int select_ext_no,
                                      int select_load_no, int display_mode);
int KZselect_load_group_add(OMobj_id mod, OMobj_id force, int ncase);
