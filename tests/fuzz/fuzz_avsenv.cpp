// The kit environment file "avsenv" as the form programs read it for their language (the first "XP_LANG=" line
// with a value), and the note they print when it gives none. Seeds: the files an installation writes.
#include <fstream>
#include <sstream>
#include <string>

#include "EnvNote.h"
#include "Localize.h"
#include "fuzz_common.h"

void kz_fuzz::write_seeds(const std::string& dir) {
    std::ofstream(in(dir, "english"), std::ios::binary) << "XP_PATH=/opt/kit\nXP_LANG=C\n";
    std::ofstream(in(dir, "japanese"), std::ios::binary) << "# kit\r\nXP_PATH=C:\\kit\r\nXP_LANG=japanese\r\n";
    std::ofstream(in(dir, "none"), std::ios::binary) << "XP_LANG=\nXP_LANG=german\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = kz_fuzz::as_file(data, size);
    Localize texts;
    if (texts.readEnv(path) && texts.lang() < 0) {
        std::ostringstream note;
        report_env_problem(note, "jobrunner", path);
    }
    return 0;
}
