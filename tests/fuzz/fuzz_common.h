// What the fuzz targets share. Each target (fuzz_<reader>.cpp) defines LLVMFuzzerTestOneInput,
// which hands one input to its reader, and kz_fuzz::write_seeds, which writes valid files of that
// reader with the project's own writers.
//
// Built with KZ_FUZZ (clang) a target is a libFuzzer program; otherwise it replays the files and
// folders named on its command line. In both, "--kz-seeds=DIR" first writes the seeds into DIR.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace kz_fuzz {

// Defined by each target.
void write_seeds(const std::string& dir);

// The input as a file, for readers that take a path: one file of this process (its name ends
// with suffix), rewritten for every input and removed when the process ends.
const char* as_file(const std::uint8_t* data, std::size_t size, const char* suffix = "");

// dir + "/" + name, for the seeds.
std::string in(const std::string& dir, const std::string& name);

}  // namespace kz_fuzz
