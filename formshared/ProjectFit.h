// Whether a saved project's files fit a batch run, and in the user's terms why not: the check that the batch runner
// and the remote batch client make of a chosen project, with the way to a copy of it that a batch run takes.
#pragma once

#include <string>

#include "Localize.h"

struct PRJform_sys;

// "type_1" when the system file's flags are those of a project ready for meshing, "type_3" when they are those of
// one ready for analysis, else empty.
std::string batch_kind_of(const PRJform_sys& sys);

// What the project lacks or has that keeps it from the nearer run it may take (an analysis run only, unless
// mesh_runs), in the user's terms: results it already has, a model meshed but not built for analysis, each file a
// run needs that it has not and each that no run starts from; "; " between them. copy_fits: set when the copy that
// batch_project makes would fit (what keeps the project out are its results, a missing patient file or phantom,
// which the copy leaves out or adds).
std::string batch_misfit_of(const PRJform_sys& sys, const Localize& texts, bool mesh_runs, bool* copy_fits);

// The reason of a project whose settings do not mark it for batch processing.
std::string batch_unmarked(const Localize& texts);

// The settings file's part of the check (chosen: the name picked, whose .set is read): "" when it marks the project
// for batch processing, else the reason. On a refusal *copy_helps says whether a batch_project copy would help:
// copy_fits for a project not marked, never for settings that cannot be read (the copy is made from them).
std::string batch_settings_refusal(const Localize& texts, const std::string& chosen, bool copy_fits, bool* copy_helps);

// A word of a command line as a shell takes it: as it stands when it holds nothing the shell reads otherwise,
// else in single quotes.
std::string shell_word(const std::string& word);

// How to get a copy of the project (its .sys path) that a batch run takes: the batch_project command of the
// installation (its programs in exe_dir, its root install_dir), whole, with its words quoted where a shell needs
// it; the copy goes into the installation's data folder (a folder "batch" in it for a project that lies there).
std::string batch_copy_way_out(const Localize& texts, const std::string& exe_dir, const std::string& install_dir,
                               const std::string& sys_path);

// What a chosen name that is no project's system file is, beside the text that says so: the project's .sys path, or
// the chosen folder named as one.
std::string batch_missing_name(const Localize& texts, const std::string& chosen, const std::string& sys_path);

// Registers the English texts of the check in an English string table.
void batch_fit_texts(Localize& texts);
