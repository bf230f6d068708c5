// CT volume file ".ctm": the header, the whole volume, single slices and the projections.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "forms/KZforms_ctm.h"
#include "fuzz_common.h"

void kz_fuzz::write_seeds(const std::string& dir) {
    for (const int sign : {0, 1}) {
        const int nx = 6 + sign, ny = 4, nz = 3;
        PRJform_ctm c{};
        std::memcpy(c.magic, "CTM120", 6);
        c.dims[0] = nx, c.dims[1] = ny, c.dims[2] = nz;
        std::vector<double> dk = {0.0, 1.0, 2.5};
        std::vector<int16_t> vol(static_cast<size_t>(nx) * ny * nz), mx(ny * nz, 5), my(nx * nz, -7), mz(nx * ny, 300);
        for (size_t i = 0; i < vol.size(); ++i) vol[i] = static_cast<int16_t>(i * 37 % 900 - (sign ? 450 : 0));
        c.dk = dk.data();
        c.volume = vol.data();
        c.mipx = mx.data(), c.mipy = my.data(), c.mipz = mz.data();
        c.iminmax[0] = 1, c.iminmax[1] = nx - 2, c.jminmax[1] = ny - 1, c.kminmax[0] = 1, c.kminmax[1] = 2;
        c.signed_ = sign;
        c.mmxval[0] = -100, c.mmxval[1] = 800;
        KZforms_write_ctm(in(dir, sign ? "signed.ctm" : "unsigned.ctm").c_str(), &c);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = kz_fuzz::as_file(data, size);
    PRJform_ctm c{};
    int32_t len = 0;
    KZforms_read_ctm_head(path, &c, &len);
    KZforms_free_ctm(&c);
    KZforms_read_ctm(path, &c);
    KZforms_free_ctm(&c);
    for (const int mode : {0, 1}) {
        int16_t* img = nullptr;
        KZforms_read_ctm_zslice(path, mode, 1, &c, &img);
        std::free(img);
        KZforms_free_ctm(&c);
        unsigned char* b = nullptr;
        KZforms_read_ctm_zslicechar(path, mode, 100, &c, &b);
        std::free(b);
        KZforms_free_ctm(&c);
    }
    unsigned char *mx = nullptr, *my = nullptr, *mz = nullptr;
    KZforms_read_ctm_mipchar(path, &c, &mx, &my, &mz);
    std::free(mx), std::free(my), std::free(mz);
    KZforms_free_ctm(&c);
    return 0;
}
