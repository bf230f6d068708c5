// Applying a package to an installation. Nothing is written outside the installation: every
// target's folder, after resolving links, lies inside the resolved installation folder, and every
// source inside the resolved package folder. The old files stay until the new ones are
// complete: each file is first copied to a temporary name beside its target; only when every
// copy is complete are they put in place, each replaced file kept under a backup name until all
// are in place, and put back when one cannot be.
#pragma once

#include <string>
#include <vector>

#include "updlist.h"

namespace updater {

enum class DirOutcome { Created, Skipped, Failed };

struct DirAction {
    std::string entry;  // as written in the list
    DirOutcome outcome = DirOutcome::Failed;
};

struct FileAction {
    std::string name;  // the target's file name alone
    bool ok = false;   // copied completely (and, after a failed placing, put in place)
};

struct RunOutcome {
    std::vector<DirAction> dirs;
    std::vector<FileAction> newFiles, replFiles;
    int failCount = 0;
    bool placed = false;  // the new files are in place
    // "<version file> : <its new second line>" when the run wrote the package's version and revision into the
    // installation's version file (the package carries none of its own); else empty
    std::string version;
};

// Creates the package's directories in list order, copies its new and replacement files and, when
// every copy is complete, puts them in place, with the installation's version file rewritten to the version and
// revision the package names (unless the package carries that file). exeDir and targetDir end in '/'.
RunOutcome apply_package(const UpdatePackage& pkg, const std::string& exeDir, const std::string& targetDir);

// True when path (resolved, absolute) is root or lies below it.
bool lies_within(const std::string& path, const std::string& root);

}  // namespace updater
