// Writes the batch runner's two notices into a folder, run by the build:
//   make_sounds <folder>
// "wavcomplet.w" (a project done) and "wavfail.w" (a project failed), short wave files of the
// system's own, which the installation puts beside the programs.
#include <cstdio>
#include <string>

#include "forms_qt/sound.h"

int main(int argc, char** argv) {
    if (argc != 2 || !*argv[1]) {
        std::fprintf(stderr, "usage: make_sounds <folder>\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    for (const auto& [name, success] : {std::pair{"wavcomplet.w", true}, std::pair{"wavfail.w", false}}) {
        if (!kz::forms_qt::write_wave(dir + name, kz::forms_qt::notice_sound(success))) {
            std::fprintf(stderr, "make_sounds: cannot write %s%s\n", dir.c_str(), name);
            return 1;
        }
    }
    return 0;
}
