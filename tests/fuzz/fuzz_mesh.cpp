// Surface-mesh file ".mesh": whole, header only, with skipped parts, and its check.
#include <cstring>

#include "forms/KZforms_mesh.h"
#include "fuzz_common.h"

// One seed is written from a record filled by hand; each input is then read whole, as header only
// and with two skip settings, and last goes through the check. The reads share one static record,
// zeroed before and freed after each of them.
void kz_fuzz::write_seeds(const std::string& dir) {
    float nodes[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    int32_t tri[6] = {0, 1, 2, 0, 2, 3};
    float pts[6] = {1, 2, 3, 4, 5, 6};
    static PRJform_mesh m;
    std::memset(&m, 0, sizeof m);
    std::memcpy(m.magic, "MES8.0", 6);
    for (int part : {0, 8}) {
        m.partflag[part] = 1;
        m.nnodes[part] = 4;
        m.nshell[part] = 2;
        // Both parts borrow the same local arrays, so this record must not be given to
        // KZforms_free_mesh.
        m.coords[part] = nodes;
        m.shlist[part] = tri;
    }
    std::strcpy(m.roi_name[0], "femur");
    m.ngroup[1] = 1;
    m.nodearr[1][0] = 4;
    m.axis_calc[1] = 1;
    m.npoints = 2;
    m.points = pts;
    KZforms_write_mesh(in(dir, "parts.mesh").c_str(), &m);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = kz_fuzz::as_file(data, size);
    static PRJform_mesh m;
    std::memset(&m, 0, sizeof m);
    KZforms_read_mesh(path, &m);
    KZforms_free_mesh(&m);
    // Clears what the last read left, so the next free sees only what its own read stored.
    std::memset(&m, 0, sizeof m);
    KZforms_read_mesh_head(path, &m);
    KZforms_free_mesh(&m);
    for (const int skips : {1, 2}) {
        std::memset(&m, 0, sizeof m);
        KZforms_read_mesh_full_or_skip(path, &m, skips);
        KZforms_free_mesh(&m);
    }
    int32_t status = 0;
    KZforms_read_mesh_check(path, &status);
    return 0;
}
