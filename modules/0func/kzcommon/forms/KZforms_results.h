// The solver's two result files (".Bdsp" and ".Bstr") as a finished run delivers them: the check that the batch
// runner and studio's solver watcher make before they take a run's results.
#pragma once

// Null when the displacement file bdsp and the stress file str are what the run delivers: each reads and holds at
// least one step; unless the run was stopped (it may have been cut in the middle of its last step), each ends with
// its last whole step and both hold as many. Otherwise the path of the file that falls short (bdsp or str itself):
// the displacement file when it does not read, holds no step or (unless stopped) has bytes after its last whole
// step, else the stress file when the same holds for it, else the one with fewer steps. Neither path may be null.
const char* KZforms_short_result(const char* bdsp, const char* str, bool stopped);
