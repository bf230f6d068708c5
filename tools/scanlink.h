// The DICOM interface scanlink.exe: turns the DICOM list file that read_dicom writes into the working project's CT
// volume, patient and system files, with the program's own DICOM reader.
//
// Command line (one argument each, as external_if passes them):
//   1  LIST     the DICOM list file: "# VXdicom-list_V60", "FILE-NUM n", then n paths (LF or CR LF line ends)
//   2  BASE     the working base path without extension
//   3  INFO     the information folder (taken, not read)
//   4  FILTER   "F<number>", the filter flags (kept in the patient file)
//   5  OUTLIST  the path of "scanlink.lst" in the work folder (taken, not written: normally LIST itself)
// The current folder is the work folder; "scanlink.log" is written there on every run.
//
// Files written, each through the project's record writers, first under temporary names beside BASE and put in
// place as BASE.ctm, BASE.pai and BASE.sys in one step once all three are whole, through the journal of a project
// save ("BASE.journal" while the renames run): a run killed at any point leaves the old three or the new three
// once the next run, external_if or the opening of the project has finished what the journal names (every run
// does so first, and removes the temporary files of a killed run):
//   BASE.ctm  CTM120: the volume in its own axes (rows, columns and slices each along the positive patient axis
//             nearest to it), slices ordered by their position along the slice normal, the origin that of the
//             first voxel, slice positions along the normal, the whole volume as crop box, signed values, the
//             three projections of the maxima
//   BASE.pai  PAI5.2: the first slice's patient, study and acquisition values, per slice thickness and position
//   BASE.sys  SYS130 with the flags of the system, patient and CT files set (an existing one keeps its others)
//
// A header that claims more pixels than its file can hold (native: the file's bytes; compressed: what the reader
// lets compressed data expand to) is refused before anything is allocated, and the volume before it is made when
// it is more than the memory the run may take (the machine's, KZ_MEMORY_LIMIT_MB, the address-space limit). The
// files' pixels are decoded on every thread (KZ_THREADS), as many as keep their buffers within a tenth of the
// volume.
//
// Lines on standard output: "##$$ExIf mess 0" at the start, "##$$ExIf proc P" after each file's pixels (P percent),
// "##$$ExIf end 0" after the files are in place; any refusal "##$$ExIf end -1" (exit code 1), with its reason on
// standard error and in the log.
#pragma once

#include <functional>
#include <ostream>
#include <string>

namespace kz::scanlink {

// Tolerances of the stack checks (the table of outside programs in docs/batch_runner.md states them).
inline constexpr double kOrientationTolerance = 1e-3;  // per direction cosine
inline constexpr double kInPlaneTolerance = 0.05;      // of the pixel spacing: a slice's offset across the stack
inline constexpr double kSpacingTolerance = 0.05;      // of the slice spacing: a gap's difference from the others

struct Hooks {
    std::function<void()> after_file;  // after each file's pixels are in the volume
};

// Runs a conversion with the command line above (argv[0] the program); the tag lines go to out. The exit code:
// 0 when the three files are in place, 1 after a refusal.
int run(int argc, const char* const* argv, std::ostream& out, const Hooks& hooks = {});

}  // namespace kz::scanlink
