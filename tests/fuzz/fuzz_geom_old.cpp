// Geometry files of the old layouts GEO100 to GEO6.0, read whole into the upgrade record by every version
// reader (the standard tier for GEO6.0), and the record written back.
#include <fstream>
#include <iterator>
#include <vector>

#include "files/KZfiles.h"
#include "fuzz_common.h"
#include "fuzz_project.h"

// A GEO130 model without type-4 items is laid out as GEO100: the project's model under the old magic.
void kz_fuzz::write_seeds(const std::string& dir) {
    project_seed(GEOM_NM, dir);
    const std::string cur = in(dir, "project" GEOM_NM);
    std::ifstream f(cur, std::ios::binary);
    std::vector<char> b((std::istreambuf_iterator<char>(f)), {});
    if (b.size() < 8) return;
    std::copy_n("GEO100", 6, b.begin());
    std::ofstream(in(dir, "geo100" GEOM_NM), std::ios::binary).write(b.data(), std::streamsize(b.size()));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = kz_fuzz::as_file(data, size, GEOM_NM);
    static const std::string out = std::string(path) + ".out" GEOM_NM;
    for (int v : {100, 80, 70, 62, 61, 60}) {
        KgeomFileData g;
        KZfiles_init_geomfile(&g);
        const int r = v == 100 ? KZfiles_convert_geom_v100(path, &g)
                      : v == 80 ? KZfiles_convert_geom_v80(path, &g)
                      : v >= 62 ? KZfiles_convert_geom_v62_70(path, &g, v)
                      : v == 61 ? KZfiles_convert_geom_v61(path, &g)
                                : KZfiles_convert_geom_v60(2, path, &g);
        if (r == 1) {
            if (v != 100) KZfiles_convert_geom_clean(&g);
            KZfiles_write_geomfile(out.c_str(), &g);
        }
        KZfiles_free_geomfile(&g);
    }
    std::remove(out.c_str());
    return 0;
}
