// Paths of studio built from the kit's path list: the installation folder (first entry of kind 0) with its
// settings files and information folder, the program folder (first entry of kind 2), and stored paths that begin
// with "$XP_PATH". Results use '/' separators and are written to buffers of KZ_PATH_LEN (512) bytes; a result
// that would not fit is returned empty, never cut.
#pragma once

#include <string>

int KZfutil_get_ininame(int temp, int base, const char* name, char* result);
void KZfutil_get_infoname(char* result);
void KZfutil_get_binname(const char* name, char* result);
void KZfutil_expand_xppath(const char* stored, char* result);
void KZfutil_expand_xppath_unix(const char* stored, char* result);

namespace kz {
// The first entry of the kit's path list of a kind, blanks around it removed.
std::string kit_folder(int kind);
// Expansion of a stored path as KZfutil_expand_xppath gives it.
std::string expand_stored_path(const std::string& stored);
// A folder as the settings files store it: one inside the installation folder (or that folder itself) as
// "$XP_PATH<0>/..." relative to it, so that a moved or copied installation keeps using its own folders; any
// other folder as it is.
std::string stored_path(const std::string& folder);
// Expander of "$XP_PATH" paths for the common library's path functions (studio's start-up installs it).
bool expand_xp_prefix(const std::string& in, std::string& out);
void install_xp_path_expander();
}  // namespace kz
