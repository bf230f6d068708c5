// FIDAP neutral mesh of the outside meshers ("vx_tmp.FDNEUT").
#include <cstdio>
#include <cstdlib>

#include "futil/KZbinio.h"
#include "filter/KZfilter_ixforms.h"
#include "fuzz_common.h"

// The mesher writes this file; the seed is one of two groups of tetrahedra sharing faces.
void kz_fuzz::write_seeds(const std::string& dir) {
    // Nine nodes and six tetrahedra in two groups of three. Element k joins nodes k to k + 3, so
    // neighbours share three nodes: 1 2 3 4 and 2 3 4 5 share 2 3 4. The groups meet the same way,
    // 3 4 5 6 against 4 5 6 7. Both carry the number 1 and differ in their entity names.
    static const char text[] =
        "** FIDAP NEUTRAL FILE\n"
        "title\n"
        "VERSION 8.6\n"
        " date\n"
        "   NO. OF NODES   NO. ELEMENTS\n"
        "9 6 2 3 3\n"
        "NODAL COORDINATES\n"
        "1 0 0 0\n"
        "2 1 1 1\n"
        "3 2 2 2\n"
        "4 0 3 3\n"
        "5 1 4 4\n"
        "6 2 0 5\n"
        "7 0 1 6\n"
        "8 1 2 7\n"
        "9 2 3 8\n"
        "BOUNDARY CONDITIONS\n"
        "ELEMENT GROUPS\n"
        "GROUP:  1      ELEMENTS: 3         NODES:    4              GEOMETRY:       5   TYPE: 1   \n"
        "ENTITY NAME: x\n"
        "1 1 2 3 4\n"
        "2 2 3 4 5\n"
        "3 3 4 5 6\n"
        "GROUP:  1      ELEMENTS: 3         NODES:    4              GEOMETRY:       5   TYPE: 1   \n"
        "ENTITY NAME: y\n"
        "4 4 5 6 7\n"
        "5 5 6 7 8\n"
        "6 6 7 8 9\n";
    // The - 1 keeps the string's closing zero byte out of the file.
    kz::write_file_atomic(in(dir, "strips.FDNEUT"), text, sizeof text - 1);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int nnodes = 0, nsolid = 0, ncluster = 0;
    float* coords = nullptr;
    int *solist = nullptr, *clusterof = nullptr;
    // The three arrays pass to the caller only with a result of 1; after any other result nothing
    // is freed here.
    if (KZixforms_read_fidap_param(kz_fuzz::as_file(data, size), &nnodes, &nsolid, &ncluster, &coords, &solist,
                                   &clusterof) == 1) {
        std::free(coords);
        std::free(solist);
        std::free(clusterof);
    }
    return 0;
}
