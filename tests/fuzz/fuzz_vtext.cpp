// V text: the statements the program generates (OMparse_buffer) and type definitions
// (load_v_text), each input on a fresh object manager.
#include <string>

#include "futil/KZbinio.h"
#include "fuzz_common.h"
#include "kit.h"

// Saves type definitions and value statements as seeds, then parses each input twice, as
// statements and as definitions. The object manager is reset around both parses, so neither sees
// objects left by the other or by an earlier input.
void kz_fuzz::write_seeds(const std::string& dir) {
    const char* texts[][2] = {
        {"types.v", "group Kform { int number = -1; real scale = 0.5; string name = \"a\"; };\n"
                    "group Kholder { int n = 2; Kform rows[n]; };\nKholder h;\n"},
        {"values.v", "group Kpanel { group Status { int mode = 0; int visible = 1; }; };\n"
                     "Kpanel MOD3 {\n Status {\n  mode = 1;\n  visible => mode;\n };\n};\n"
                     "MOD3.Status.mode=2;MOD3.Status.visible=0;\n"},
    };
    for (const auto& t : texts) kz::write_file_atomic(in(dir, t[0]), t[1], std::char_traits<char>::length(t[1]));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A static initialiser runs once per process, so the silent error sink is installed only at
    // the first input.
    static const bool quiet = (kz::kit::set_error_sink([](const kz::kit::ErrorRecord&) {}), true);
    (void)quiet;
    // The copy supplies the terminating NUL that the raw input lacks.
    const std::string text(reinterpret_cast<const char*>(data), size);
    kz::kit::reset();
    OMparse_buffer(OMroot_obj(), text.c_str(), 0);
    kz::kit::reset();
    kz::kit::load_v_text(text);
    kz::kit::reset();
    return 0;
}
