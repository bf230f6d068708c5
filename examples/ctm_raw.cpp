// A CT volume file as raw samples for a script: the voxels as little-endian 16-bit values (x fastest, then y,
// then the slices) into RAW_FILE, and the geometry as one JSON line on standard output
// ({"dims": [nx, ny, nz], "origin": [x, y], "dij": [dx, dy], "dk": [z0, ...], "signed": 0 or 1}).
//
// Usage: ctm_raw CTM_FILE RAW_FILE
#include <bit>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "cmdline/installation_env.h"
#include "forms/KZforms.h"
#include "forms/KZforms_ctm.h"
#include "driver_help.h"

namespace {

const kz::pf::ProgramHelp kHelp = kz_example::driver_help(
    "ctm_raw", "ctm_raw CTM_FILE RAW_FILE",
    R"(Writes the voxels of the CT volume file CTM_FILE into RAW_FILE as little-endian 16-bit values and its geometry
as one JSON line on standard output.

Exit codes: 0 done, 1 the file cannot be read or written, 2 wrong arguments or an unknown option.
)",
    R"(CT ボリュームファイル CTM_FILE のボクセルをリトルエンディアン 16 ビット値として RAW_FILE に書き、その形状を
1 行の JSON として標準出力に書きます。

終了コード: 0 完了、1 ファイルを読めないか書けない、2 引数の誤りまたは不明なオプション。
)");

}  // namespace

int main(int argc, char** argv) {
    // the installation's kit environment (its language above all); what the environment sets already stays
    kz::pf::use_installation_env();
    kz_example::Args line;
    if (const int rc = kz_example::read_args(argc, argv, kHelp, {{nullptr, 2, 2}}, line); rc >= 0) return rc;
    PRJform_ctm c{};
    if (KZforms_read_ctm(line[0].c_str(), &c) != 1) {
        std::fprintf(stderr, "ctm_raw: %s cannot be read as a CT volume file\n", line[0].c_str());
        return 1;
    }
    const size_t n = static_cast<size_t>(c.dims[0]) * static_cast<size_t>(c.dims[1]) * static_cast<size_t>(c.dims[2]);
    std::vector<int16_t> le(c.volume, c.volume + n);
    if constexpr (std::endian::native == std::endian::big)
        for (int16_t& v : le) v = static_cast<int16_t>((static_cast<uint16_t>(v) >> 8) | (static_cast<uint16_t>(v) << 8));
    std::ofstream out(line[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(le.data()), static_cast<std::streamsize>(n * sizeof(int16_t)));
    if (!out) {
        std::fprintf(stderr, "ctm_raw: %s cannot be written\n", line[1].c_str());
        KZforms_free_ctm(&c);
        return 1;
    }
    std::printf("{\"dims\": [%d, %d, %d], \"origin\": [%.17g, %.17g], \"dij\": [%.17g, %.17g], \"dk\": [", c.dims[0],
                c.dims[1], c.dims[2], c.origin[0], c.origin[1], c.dij[0], c.dij[1]);
    for (int k = 0; k < c.dims[2]; ++k) std::printf("%s%.17g", k ? ", " : "", c.dk[k]);
    std::printf("], \"signed\": %d}\n", c.signed_ ? 1 : 0);
    KZforms_free_ctm(&c);
    return 0;
}
