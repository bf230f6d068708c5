// The installation an update is applied to: how it is identified (probe files for its
// operating system, the version file for its edition, version and revision) and how it is
// compared with the package.
#pragma once

#include <string>

#include "updlist.h"

namespace updater {

// The installation fields of the main form.
struct Installation {
    std::string targetDir;  // absolute, ending in '/'
    std::string versionPath;
    bool targetLoaded = false;
    int instOsType = 0;  // coded as updOsType
    std::string instVersion;
    int instRevision = 0;  // -1: none
    int instEdition = 0;   // coded as updEdition
};

// The edition words of the version file, for editions 1 to 4.
inline constexpr const char* kEditionWords[4] = {"alder", "birch", "dogwood", "harbor"};
// The installation folder of each edition below the drive text.
inline constexpr const char* kEditionFolders[4] = {"voxara_al130", "voxara_bi130", "voxara_dw130", "voxara_hbr130"};
// The update program's file name in a package folder.
inline constexpr const char* kUpdaterFile = "updater.exe";

// "version.txt" for a package of edition 4, "version" for every other.
std::string version_file_name(int updEdition);

// Operating system of the installation in dir (ending in '/') by its probe files, tested in the
// order Win32, Win64: 1, 2, or 0 when neither is present. The probe of every edition but 4 is the
// main program in the program folder (bin/pc11 or bin/pc11_64): "studio", as the build installs it,
// or "studio.exe".
int probe_os_type(const std::string& dir, int updEdition);

// The system an operating-system type (1 32-bit, 2 64-bit) stands for here, named as the system names itself: the
// one this program runs on ("Linux x86_64") for the type of the program's own word size, that system with the
// other word size ("Linux 32-bit") for the other type; empty for any other type.
std::string os_name(int os_type);
// A line of the package summary or the check list that names an operating system ("Updatable OS : Win64"): its
// label up to and including " : ", then os_name(os_type).
std::string os_line(const std::string& line, int os_type);

// What the first two lines of a version file say. Words the file does not have read as edition
// 0, version "unknown" and revision -1.
struct VersionInfo {
    int edition = 0;
    std::string version = "unknown";
    int revision = -1;
};
// 1 when the file was read, 0 when it cannot be opened.
int read_version_file(const std::string& path, VersionInfo* info);

// The revision in a word "(rev.NNN": the digits among the three characters after "(rev." (fewer
// are taken as they are), -1 when the word does not begin so or no digit follows.
int revision_of(const std::string& word);

// True when dir holds the update program: an "updater.exe" or a file of own_name (our program
// file's name) in it, or dir is the package folder itself (compared after resolving links).
bool holds_update_program(const std::string& dir, const std::string& own_name, const std::string& exeDir);

// Absolute form of a path, normalised, without resolving links.
std::string absolute_path(const std::string& path);

// The path with every link resolved (absolute), or "" when it does not exist.
std::string resolved_path(const std::string& path);

// True for an existing regular file (links followed).
bool is_file(const std::string& path);

// The five verdicts of the check list.
struct CheckVerdicts {
    bool os = false, version = false, edition = false, revision = false, files = false;
    bool same_revision = false;  // passing revision check with equal revisions
    bool all() const { return os && version && edition && revision && files; }
};
// Compares the installation with the package; the file check tests every replacement entry
// below both the package folder and the installation.
CheckVerdicts check_installation(const UpdatePackage& pkg, const std::string& exeDir, const Installation& inst);

}  // namespace updater
