// What the preference panels share: the parameters of "pref.ini" in the order of the file's record, and the
// language choice of their messages.
#pragma once

#include "ixforms/KZixforms_pref.h"
#include "om.h"

namespace kz::pref {

// An English text with its Japanese twin, chosen by the language check.
const char* text(const char* english, const char* japanese);

// The fifteen integer parameters of the record, in record order ("screen_width" ... "def_corenum").
constexpr int kIntCount = 15;
extern const char* const kIntNames[kIntCount];
int* int_field(KprefData& p, int i);

// The 22 values of the record into the parameters of obj (integers, then the directories, then "icem_vers"
// and "mesher_type"); the results of the sets are not looked at.
void publish(OMobj_id obj, const KprefData& p);

// Reads "pref.ini" at path and publishes it into obj: 1, or -1 after reporting "Config file does not exist.(path)"
// (nothing published).
int read_and_publish(const char* module, OMobj_id obj, const char* path);

// The path of a file of the installation: the file in force (user copy in "temp" when it exists), the
// installation's own file, or the user's copy. false (reported as "KZfutil_get_ininame(<name>)") when the path
// cannot be formed.
enum class Place { in_force, installation, user_copy };
bool ini_path(const char* module, const char* name, Place place, char* out);

// Reads the panel's four triggers (by name, in order) into values and ids; the first that cannot be read is
// reported as "get parameter(<name>)" and answers false.
bool read_triggers(const char* module, OMobj_id obj, const char* const names[4], int values[4], OMobj_id ids[4]);

}  // namespace kz::pref
