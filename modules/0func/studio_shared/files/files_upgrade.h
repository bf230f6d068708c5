// What the in-place upgrades of CT volume, ROI and property files share: the file and temporary names and the
// one checked step that puts the new file in place of the old one.
#pragma once

#include <string>

namespace kz::files {

// The file of one kind that goes with a project name (its extension replaced by ext) and the temporary name
// beside it (the same path with ".tt" appended). false when either would be longer than a project path may be.
bool upgrade_paths(const char* name, const char* ext, std::string& path, std::string& temp);

// Renames the finished temporary file over the old file in one step. false when the rename fails: the old file
// is then as it was and the temporary file is removed.
bool upgrade_replace(const std::string& temp, const std::string& path);

}  // namespace kz::files
