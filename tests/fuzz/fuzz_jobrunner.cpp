// What jobrunner reads of the installation and of a deck: pref.ini (the mesher's version and folder) and the
// deck's first line (the solver it is for). Seeds: pref.ini files the preferences writer wrote and the decks'
// title lines.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "clock/clock.h"
#include "forms/forms.h"
#include "fuzz_common.h"
#include "ixforms/KZixforms_pref.h"
#include "runpanel.h"

namespace {

// An installation of its own: <root>/bin/x64/jobrunner, <root>/temp/pref.ini.
const std::string& root() {
    static const std::string dir = [] {
        const std::string d = kz_fuzz::scratch_folder("jobrunner");
        for (const char* sub : {"/bin/x64", "/vx_info", "/temp"}) std::filesystem::create_directories(d + sub);
        std::ofstream(d + "/avsenv") << "XP_LANG=C\n";
        return d;
    }();
    return dir;
}

TMainForm& form() {
    static kz::pf::VirtualClock clock;
    static kz::forms::EventLoop loop{clock};
    static kz::forms::ScriptedFrontEnd front{&loop};
    static TMainForm* f = new TMainForm(front, loop, root() + "/bin/x64/jobrunner");
    return *f;
}

}  // namespace

void kz_fuzz::write_seeds(const std::string& dir) {
    KprefData p;
    std::memset(&p, 0, sizeof p);
    KZixforms_read_pref("", &p);
    std::strcpy(p.mesh_dir, "C:\\mesher\\win\\");
    p.icem_vers = 150;
    KZixforms_write_pref(in(dir, "pref.ini").c_str(), &p);
    for (const char* title : {"TITLE VXv1.0 femur", "TITLE VXv2.0\r\n*NODE"}) {
        const std::string name = in(dir, std::string("deck") + title[9] + ".INP");
        put(name, title, std::strlen(title));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMainForm& f = form();
    kz_fuzz::put(root() + "/temp/pref.ini", data, size);
    f.get_prefer();
    TMainForm::deck_solver(kz_fuzz::as_file(data, size, ".INP"));
    return 0;
}
