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

// A scratch folder of this process for targets whose reader takes several files or a base name
// ("/tmp/kzfuzz-<tag>.XXXXXX", made at the first call).
const std::string& scratch_folder(const char* tag);

// Writes size bytes to path (nothing when it cannot be created).
void put(const std::string& path, const void* data, std::size_t size);
inline void put(const std::string& path, const std::string& text) { put(path, text.data(), text.size()); }

// A CT volume file of 6 (+ sign) x 4 x 3 voxels with its projections and a crop box, by the project's writer.
void write_ctm_seed(const std::string& path, int sign);

}  // namespace kz_fuzz
