/*
 * Saves and loads a short list of 3D points as text: a tag line, a count line, one line of three
 * reals per point and a closing END. Writer and reader both cap the count at KZ_GPOINT_MAX, so of
 * a longer list only the first 300 points survive.
 */
#include "KZixforms_gpoint.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "KZixforms_text.h"
#include "misc/KZmisc.h"

int KZixforms_write_gpoint(const char* path, int32_t npoints, const float* points) {
    if (!path || std::strlen(path) < 2) return -1;
    // An empty list is a success that ends before the file is touched.
    if (npoints <= 0) return 1;
    if (!points) return -1;
    const int32_t n = npoints > KZ_GPOINT_MAX ? KZ_GPOINT_MAX : npoints;
    std::string text = "#VXgroup-points_v60\n" + kz::format_int(n) + "\n";
    for (int32_t i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k) {
            text += kz::format_fixed6(points[3 * i + k]);
            text += k < 2 ? ' ' : '\n';
        }
    }
    text += "END\n";
    return kz::write_text_file(path, text);
}

int KZixforms_read_gpoint(const char* path, int32_t* npoints, float** points) {
    if (npoints) *npoints = 0;
    if (points) *points = nullptr;
    if (!path || std::strlen(path) < 2 || !npoints || !points) return -1;
    std::FILE* fp = std::fopen(path, "r");
    if (!fp) return 0;
    std::string line;
    int32_t n = 0;
    bool ok = kz::read_line(fp, line) && line.rfind("#VXgroup-points", 0) == 0;
    if (ok) {
        ok = kz::read_line(fp, line);
        const char* p = line.c_str();
        ok = ok && kz::parse_int32(p, n) && n > 0;
    }
    float* arr = nullptr;
    if (ok) {
        if (n > KZ_GPOINT_MAX) n = KZ_GPOINT_MAX;
        ok = do_K_ALLOC(&arr, 3 * static_cast<int32_t>(sizeof(float)), n) == K_SUCCESS;
    }
    for (int32_t i = 0; ok && i < n; ++i) {
        ok = kz::read_line(fp, line);
        const char* p = line.c_str();
        for (int k = 0; ok && k < 3; ++k) {
            double v = 0;
            ok = kz::parse_real(p, v);
            arr[3 * i + k] = static_cast<float>(v);
        }
    }
    std::fclose(fp);
    // One short or unparsable line drops the whole array. The outputs still hold the 0 and null
    // set on entry, since they are assigned only after this test.
    if (!ok) {
        Kfree(&arr);
        return -1;
    }
    *npoints = n;
    *points = arr;
    return 1;
}
