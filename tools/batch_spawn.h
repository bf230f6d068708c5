// Starting a child of the batch server: from an argument vector (never through a shell), in a folder, its
// output into a file, dying with its parent (a parent-death signal), in a process group of its own when asked.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kz::batch {

// The child's pid, or -1 with the reason in *err (program missing, folder or output file not opening).
pid_t spawn(const std::vector<std::string>& argv, const std::string& dir, const std::string& out_path,
            bool new_group, std::string* err);

}  // namespace kz::batch
