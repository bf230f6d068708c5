// Material database file (basic or user): the header, the entry lines and their fields. Seeds: a basic and a user
// database of both header versions.
#include <cstdlib>
#include <fstream>
#include <string>

#include "err.h"
#include "fuzz_common.h"
#include "inout/rd_mbase/rd_mbase.h"
#include "kit.h"

// Two small databases are written as text, one for each header form, and each input is read from a
// scratch file into nine separate arrays, one per field, which the target then frees. The error
// sink is replaced before the first read and stays replaced for the whole process.
void kz_fuzz::write_seeds(const std::string& dir) {
    // The entries differ in length: six numbers after cortical, seven after trabecular, eight
    // after marrow. Binary mode keeps the line ends as typed, which matters for the CRLF file
    // below.
    std::ofstream(in(dir, "basic.db"), std::ios::binary)
        << "# basic materials\nMATERIAL-DATABASE-V2 3\ncortical 0.3 17000 1.8 150 120 0.05\n"
           "# comment between materials\ntrabecular 0.25 800.5 0.4 10 8 0.1 3\nmarrow 0.45 1 1 1 1 1 2 3000\n";
    std::ofstream(in(dir, "user.db"), std::ios::binary)
        << "MATERIAL-DATABASE 2\r\nsteel 0.3 21000 7.8 400 300 0\r\ntitanium 0.34 11000 4.5 900 800 0\r\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A static initialiser runs once, so the sink that drops error records is installed on the
    // first input only.
    static const bool quiet = [] {
        kz::kit::set_error_sink([](const kz::kit::ErrorRecord&) {});
        return true;
    }();
    (void)quiet;
    const char* path = kz_fuzz::as_file(data, size, ".db");
    int count = 0;
    char* names = nullptr;
    double *poisson = nullptr, *young = nullptr, *density = nullptr, *stress = nullptr, *yield = nullptr,
           *relax = nullptr, *bstrain = nullptr;
    int* ybase = nullptr;
    KZfunc_read_mdbase_get_file(path, &count, &names, &poisson, &young, &density, &stress, &yield, &relax, &ybase,
                                &bstrain);
    for (void* p : {static_cast<void*>(names), static_cast<void*>(poisson), static_cast<void*>(young),
                    static_cast<void*>(density), static_cast<void*>(stress), static_cast<void*>(yield),
                    static_cast<void*>(relax), static_cast<void*>(ybase), static_cast<void*>(bstrain)})
        std::free(p);
    return 0;
}
