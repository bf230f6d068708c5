// Truss property database: the group file (groups, their property names and property files) and a property file
// (its tension table), each read from the input; the whole database read from a group file whose property
// files lie beside it. Seeds: a group file and property files of the database layout.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "forms/KZforms_prop.h"
#include "misc/KZmisc.h"
#include "err.h"
#include "fuzz_common.h"
#include "inout/rd_trspp/rd_trspp.h"
#include "kit.h"

void kz_fuzz::write_seeds(const std::string& dir) {
    std::ofstream(in(dir, "truss.grp"), std::ios::binary)
        << "# truss database\nDATABASE-GROUP 2\nGROUP-NAME Ligament\nGROUP-PROPERTIES 2\n"
           "anterior cruciate\nlig_a.txt\nposterior\nlig_b.txt\nGROUP-NAME Empty\nGROUP-PROPERTIES 0\n";
    std::ofstream(in(dir, "lig_a.txt"), std::ios::binary)
        << "# ligament A\nTENSION-VALUE 3\n0.0 0\n\n0.1 9.80665\n0.2 20\nEND\nEND\n";
    std::ofstream(in(dir, "lig_b.txt"), std::ios::binary) << "TENSION-VALUE 1\n0 1\nEND\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        kz::kit::set_error_sink([](const kz::kit::ErrorRecord&) {});
        return true;
    }();
    (void)quiet;
    const char* path = kz_fuzz::as_file(data, size, ".grp");
    int ngrp = 0;
    std::vector<int> nprop;
    std::vector<std::string> gnames, pnames, fnames;
    read_prop_group_file(&ngrp, &nprop, &gnames, &pnames, &fnames, path);
    PRJform_truss_dbgroup* groups = nullptr;
    ngrp = 0;
    if (read_truss_prop(path, &ngrp, &groups) == 1) free_group_trusses(ngrp, &groups);
    PRJform_prop_truss* one = nullptr;
    if (do_K_ALLOC(&one, static_cast<int32_t>(sizeof(PRJform_prop_truss)), 1) == K_SUCCESS) {
        read_truss_prop_file(one, path);
        free_prop_trusses(1, &one);
    }
    return 0;
}
