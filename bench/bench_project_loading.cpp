// Loading a project's large files into the object manager: an analysis model of about one million
// tetrahedra with shells and gap groups (coordinate set 2, then its properties as cell data), and a
// 512 x 512 x 300 CT volume (crop box and whole volume) against decompressing the same slices alone.
// Each load is timed into fields whose arrays already have their size (one load before the timing): the
// kit's first allocation of a field's arrays is not the loader's work.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/project_fixture/project_fixture.h"
#include "bench_scratch.h"
#include "forms/KZforms_ctm.h"
#include "imgs/KZimgs.h"
#include "files/KZfiles.h"
#include "kit.h"
#include "vdefs/studio_types.h"

namespace {

constexpr int kCells = 166667;  // six tetrahedra a cell: 1,000,002 solids, 333,334 shells

const std::string& dir() { return kz_bench::scratch_dir("kz_bench_loading"); }

// The object manager with the program's types and the objects the loaders fill.
void kit_setup() {
    static bool done = [] {
        kz::kit::reset();
        kz::kit::load_v_text(kz::studio::v_type_definitions(), "studio types");
        kz::kit::load_v_text("Field model;\nKgeomAfterForm geom_after;\nKctmForm ctminf;\n"
                             "Field_Rect volume { ndim = 3; nspace = 3; node_data_type = 2; };\n");
        return true;
    }();
    (void)done;
}

OMobj_id obj(const char* name) { return OMfind_str_subobj(OMroot_obj(), name, OM_OBJ_RW); }

const std::string& model_base() {
    static const std::string base = [] {
        const std::string b = dir() + "/model";
        kz_fixture::Options o;
        o.model_cells = kCells;
        kz_fixture::Counter c;
        kz_fixture::Geom g = kz_fixture::make_geom(o, c);
        kz_fixture::Prop p = kz_fixture::make_prop(o, g, c);
        if (!kz_fixture::write_geom(b + ".geom", g) || !kz_fixture::write_prop(b + ".prop", p, c)) std::abort();
        return b;
    }();
    return base;
}

const std::string& ct_path() {
    static const std::string path = [] {
        const std::string f = dir() + "/volume.ctm";
        kz_fixture::Options o;
        o.ct_dims[0] = 512, o.ct_dims[1] = 512, o.ct_dims[2] = 300;
        kz_fixture::Counter c;
        kz_fixture::Ctm t = kz_fixture::make_ctm(o, c);
        // a smoother volume than the fixture's, as CT images are
        for (size_t v = 0; v < t.volume.size(); ++v) {
            const size_t x = v % 512, y = (v / 512) % 512;
            t.volume[v] = static_cast<int16_t>(((x - 256) * (x - 256) + (y - 256) * (y - 256)) / 40 - 1000 + (v % 7));
        }
        if (!kz_fixture::write_ctm(f, t)) std::abort();
        return f;
    }();
    return path;
}

void BM_ReadModel(benchmark::State& st) {
    kit_setup();
    const std::string geom = model_base() + ".geom";
    KgeomAfterInfo info;
    KZfiles_read_geom_after(geom.c_str(), 2, obj("model"), obj("geom_after"), info);  // arrays sized once
    for (auto _ : st)
        if (KZfiles_read_geom_after(geom.c_str(), 2, obj("model"), obj("geom_after"), info) != 1) st.SkipWithError("read");
    st.counters["solids"] = info[10];
}
BENCHMARK(BM_ReadModel)->Unit(benchmark::kMillisecond)->Iterations(12);

void BM_ReadModelAndProperties(benchmark::State& st) {
    kit_setup();
    const std::string geom = model_base() + ".geom", prop = model_base() + ".prop";
    KgeomAfterInfo info;
    for (auto _ : st) {
        if (KZfiles_read_geom_after(geom.c_str(), 2, obj("model"), obj("geom_after"), info) != 1 ||
            KZfiles_read_prop(prop.c_str(), info, obj("model")) != 1)
            st.SkipWithError("read");
    }
}
BENCHMARK(BM_ReadModelAndProperties)->Unit(benchmark::kMillisecond)->Iterations(12);

// mode 0: the crop box (510 x 510 x 298), 1: the whole volume
void BM_ReadCtm(benchmark::State& st) {
    kit_setup();
    const std::string& f = ct_path();
    // one load outside the timing: the kit allocates the field's arrays once for a volume of this size
    KZfiles_read_ctm(f.c_str(), static_cast<int>(st.range(0)), obj("volume"), obj("ctminf"));
    for (auto _ : st)
        if (KZfiles_read_ctm(f.c_str(), static_cast<int>(st.range(0)), obj("volume"), obj("ctminf")) != 1)
            st.SkipWithError("read");
}
BENCHMARK(BM_ReadCtm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(12);

// The same slices decompressed alone from memory into one buffer.
void BM_UncompressSlices(benchmark::State& st) {
    const std::string& f = ct_path();
    PRJform_ctm c{};
    int32_t head = 0;
    if (KZforms_read_ctm_head(f.c_str(), &c, &head) != 1) std::abort();
    std::vector<unsigned char> bytes;
    kz::read_file_bytes(f, bytes);
    const int k0 = st.range(0) == 0 ? c.kminmax[0] : 0, k1 = st.range(0) == 0 ? c.kminmax[1] : c.dims[2] - 1;
    std::vector<int16_t> out(size_t(c.dims[0]) * c.dims[1] * (k1 - k0 + 1));
    const KimgDims d{c.dims[0], c.dims[1], 1};
    for (auto _ : st)
        for (int k = k0; k <= k1; ++k)
            if (KZimgs_image_uncompress(d, c.signed_, bytes.data() + head + c.offsets[k], c.sizes[k],
                                        out.data() + size_t(k - k0) * c.dims[0] * c.dims[1]) < 0)
                st.SkipWithError("slice");
    KZforms_free_ctm(&c);
}
BENCHMARK(BM_UncompressSlices)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(12);

}  // namespace
