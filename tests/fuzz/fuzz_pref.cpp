// Preferences file "pref.ini".
#include <cstring>

#include "ixforms/KZixforms_pref.h"
#include "fuzz_common.h"

// Saves the default preferences, then the same record with a few values changed, as two seeds;
// each input goes through the reader alone.
void kz_fuzz::write_seeds(const std::string& dir) {
    KprefData p;
    std::memset(&p, 0, sizeof p);
    KZixforms_read_pref("", &p);  // the defaults
    KZixforms_write_pref(in(dir, "defaults.ini").c_str(), &p);
    p.screen_width = 1920;
    p.unit_type[3] = 2;
    std::strcpy(p.temp_dir, "C:\\vx\\temp");
    // The blank here and the backslashes in temp_dir put both into the seed's folder names.
    std::strcpy(p.mesh_dir, "/opt/mesher dir");
    p.icem_vers = 150;
    KZixforms_write_pref(in(dir, "paths.ini").c_str(), &p);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KprefData p;
    KZixforms_read_pref(kz_fuzz::as_file(data, size), &p);
    return 0;
}
