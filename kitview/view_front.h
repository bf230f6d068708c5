// studio's view front end: the pictures asked for on the command line, or a window per view on a display.
#pragma once

#include <string>
#include <vector>

namespace kz::view {

// One "-snapshot=<view path>:<file.png>[:WxH]" option (or <file.jpg>).
struct Snapshot {
    std::string path;  // V path of the View
    std::string file;  // picture file to write: PNG, or JPEG for a name ending in .jpg or .jpeg
    int w = 0;         // 0: the view's own size
    int h = 0;
};
// The option's value (after "-snapshot=") taken apart; false when it names no view or no file, or its size is
// not two whole numbers of 1 to 16384 (why: the reason, naming the size). A file name may hold ':'; the part
// after the last ':' is the size when it looks like one or when the name before it ends in ".png". A file whose
// name ends in an extension other than .png, .jpg or .jpeg is refused.
bool parse_snapshot(const std::string& value, Snapshot& out, std::string* why = nullptr);
// The format a picture file's name asks for: "PNG" (.png, or no extension), "JPEG" (.jpg, .jpeg, any case), ""
// for any other extension.
std::string picture_format(const std::string& file);
// Every "-snapshot=" option of the command line checked before anything runs: 1, or -1 when one is malformed
// (each reported on standard error with its reason).
int check_snapshots(int argc, char** argv);

// Once the network files are loaded and idle: writes the picture of every view whose "filename" is set, then
// every snapshot asked for (each view at its size, then its picture; one line per file on standard output), or,
// when none is asked for, a display is there and the network holds views, opens a window per view until the user
// closes them. 1, or -1 when an option is malformed or a picture could not be written (each reported on standard
// error).
int after_networks(int argc, char** argv);
// What the program knows of a view a snapshot names and the networks do not hold (a project's fringe_view, left
// out when the project has no results): the reason said after "no view <path>", or "" for none.
using MissingViewReason = std::string (*)(const std::string& path);
void set_missing_view_reason(MissingViewReason why);

}  // namespace kz::view
