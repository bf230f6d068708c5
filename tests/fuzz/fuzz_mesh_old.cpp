// Surface-mesh files of the old layouts MES6.2 to MES3.4 and the text card deck, read into the upgrade record by
// every reader.
#include <cstring>
#include <fstream>

#include "forms/KZforms_mesh.h"
#include "files/KZfiles.h"
#include "fuzz_common.h"

// A two-part "MES6.2" file and a card deck.
void kz_fuzz::write_seeds(const std::string& dir) {
    std::ofstream f(in(dir, "v62.mesh"), std::ios::binary);
    // Raw bytes in the host's own byte order, four per value.
    auto i32 = [&](int32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto f32 = [&](float v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    // The count of 8 takes in the two padding NULs, which a write up to the end of the C string
    // would drop.
    f.write("MES6.2\0\0", 8);
    for (int s = 0; s < 14; ++s) i32(s == 0 || s == 8 ? 1 : 0);
    // One part is 80 bytes: two counts, 4 points of 3 floats, then 2 triangles whose zero-based
    // corners index those points.
    auto arrays = [&] {
        i32(4), i32(2);
        for (float v : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f}) f32(v);
        for (int32_t v : {0, 1, 2, 0, 2, 3}) i32(v);
    };
    i32(0);
    const double capa = 12.5;
    f.write(reinterpret_cast<const char*>(&capa), 8);
    arrays();
    arrays();
    i32(1);
    // 480 zero words, 1920 bytes, between the two parts and the five trailing blocks.
    for (int k = 0; k < 20 + 20 + 120 + 60 + 60 + 20 + 180; ++k) i32(0);
    for (int k = 0; k < 5; ++k) i32(k == 1);
    for (int a = 0; a < 5; ++a) {
        i32(1);
        // 55 zero values of 8 bytes, so each of the five blocks takes 444 bytes with its leading
        // 1.
        for (int k = 0; k < 30 + 15 + 5 + 5; ++k) f.write("\0\0\0\0\0\0\0\0", 8);
    }
    f.close();
    std::ofstream(in(dir, "deck.mesh")) << "TITLE deck\nCAPA 1.5E+01\nCNTND              3\n"
                                           "NODE       1 0.0            0.0            0.0\n"
                                           "NODE       2 1.0E+00        0.0            0.0\n"
                                           "NODE       3 0.0            1.0E+00        0.0\n"
                                           "CNTEL         0         1\nSHELL      1      1      3      2\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = kz_fuzz::as_file(data, size, ".mesh");
    static PRJform_mesh m;
    for (KZmesh_reader read : {KZfiles_read_mesh_v62, KZfiles_read_mesh_v60, KZfiles_read_mesh_v52,
                               KZfiles_read_mesh_v50, KZfiles_read_mesh_v34, KZfiles_read_mesh_deck}) {
        // The readers share one static record, so it is set up afresh before each of them and
        // freed after, whatever the reader returned.
        KZfiles_convert_mesh_initial(&m);
        read(path, &m);
        KZforms_free_mesh(&m);
    }
    return 0;
}
