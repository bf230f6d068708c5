// The update package as its update list "vx_upd.ini" describes it: operating system, version,
// revision and edition of the package, and the directories, new files and replacement files it
// brings, each as a path relative to the installation (and to the package folder).
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace updater {

// Room of each entry list.
inline constexpr int kListRoom = 100;
// Longest key word or version word taken from a key line.
inline constexpr size_t kWordMax = 63;

// The package fields of the main form; a new package starts as after construction.
struct UpdatePackage {
    bool updValid = false;  // the list was read, is sound and names at least one entry
    int updOsType = 0;      // 1 Win32, 2 Win64, else unknown
    std::string updVersion;
    int updRevision = -1;  // -1: none
    int updEdition = 0;    // 1 Alder, 2 Birch, 3 Dogwood, 4 Harbor server, else unknown
    int dirCount = 0;
    std::array<std::string, kListRoom> dirList;
    int newCount = 0;
    std::array<std::string, kListRoom> newList;
    int replCount = 0;
    std::array<std::string, kListRoom> replList;
    // Why the list is not usable (0: it is): 1 it cannot be opened, 2 a count outside 0 to kListRoom, 3 the file
    // ends before a list has all its entry lines, 4 an entry that would leave the installation, 5 no entry at all.
    int updProblem = 0;
    std::string updProblemAt;  // where: the list's path, or "line N: " and the line or entry concerned
};

// Reads the update list into pkg. 1 when the list is usable (updValid), -1 when it was read but
// is empty or broken, 0 when it cannot be opened (the fields keep their values).
// A broken list: a count above kListRoom or below 0, a file that ends before a list has all its
// entry lines, or an entry that would leave the installation (see entry_stays_inside).
int read_update_list(const std::string& path, UpdatePackage* pkg);

// True for an entry that names a place below the folder it is joined to: not absolute (no
// leading '/' or '\', no drive prefix such as "C:"), without a ".." component and without a NUL.
bool entry_stays_inside(const std::string& entry);

// The entry as a path of this system: '\' is a separator like '/'.
std::string entry_path(const std::string& entry);

// The last component of a path ('/' and '\' both separate): the file's name alone.
std::string last_component(const std::string& path);

// "(rev.%03d)": revision 5 reads (rev.005), -1 reads (rev.-01).
std::string rev_text(int revision);

// One chunk of a text line as the line reader of the list and version files gives it: at most
// size - 1 characters, up to and including the line end ('\n'; a CR LF line end arrives as one
// '\n'). The rest of a longer line comes as the next chunk. False at the end of the file.
bool read_chunk(std::FILE* f, size_t size, std::string* out);

// The blank-delimited words of a text ("C" locale white space).
std::vector<std::string> words_of(const std::string& text);

}  // namespace updater
