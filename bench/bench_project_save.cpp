// The project save: the working copy put over the project's files, as the controller's save does it, without and
// with what makes it survive a kill and a power cut (the journal, every new file synced before its rename and the
// folder after the renames). Two projects: the synthetic sample (a small model, a 64 x 64 x 32 CT volume) and
// one of 1,000,002 tetrahedra (a 256 x 256 x 64 CT volume).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "../tests/project_fixture/project_fixture.h"
#include "bench_scratch.h"
#include "futil/KZfutil.h"

namespace {

struct Saved {
    std::string work, target;  // project paths (system files) of the working copy and the project
    KfileFlags flags{};        // the kinds both have
    std::uint64_t bytes = 0;
};

KfileFlags kinds_of(const std::string& project) {
    KfileFlags f{};
    int32_t* members[KZ_SYS_NKIND] = {&f.fs_sys,  &f.fs_set,  &f.fs_pai,  &f.fs_ctm,  &f.fs_roi,
                                      &f.fs_mesh, &f.fs_geom, &f.fs_prop, &f.fs_forc, &f.fs_cond,
                                      &f.fs_soln, &f.fs_solc, &f.fs_phan, &f.fs_log,  &f.fs_rst};
    for (int k = 0; k < KZ_SYS_NKIND; ++k)
        *members[k] = KZfutil_exist_filtype(project.c_str(), KZforms_kind_ext[k]) == 1 ? 1 : 0;
    return f;
}

// The project of the given size written once as a working copy and as the project it is saved over.
const Saved& project(bool large) {
    static std::map<bool, std::unique_ptr<Saved>> made;
    auto& slot = made[large];
    if (slot) return *slot;
    slot = std::make_unique<Saved>();
    const std::string dir = kz_bench::scratch_dir("bench_project_save") + (large ? "/large" : "/sample");
    std::filesystem::create_directories(dir + "/copy");
    std::filesystem::create_directories(dir + "/user");
    kz_fixture::Options o;
    if (large) {
        o.model_cells = 166667;  // six tetrahedra a cell
        o.ct_dims[0] = 256, o.ct_dims[1] = 256, o.ct_dims[2] = 64;
    } else {
        o.ct_dims[0] = 64, o.ct_dims[1] = 64, o.ct_dims[2] = 32;
    }
    for (const char* where : {"/copy/vx_tmp", "/user/case"}) {
        kz_fixture::Project p;
        if (!kz_fixture::write_project(p, dir + where, o)) std::abort();
    }
    slot->work = dir + "/copy/vx_tmp.sys";
    slot->target = dir + "/user/case.sys";
    slot->flags = kinds_of(slot->work);
    for (const auto& e : std::filesystem::directory_iterator(dir + "/copy")) slot->bytes += e.file_size();
    return *slot;
}

void BM_SaveUnsynced(benchmark::State& state) {
    const Saved& s = project(state.range(0) != 0);
    for (auto _ : state)
        if (KZfutil_project_replace(&s.flags, s.work.c_str(), &s.flags, s.target.c_str()) != 1)
            state.SkipWithError("save failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.bytes));
}

void BM_SaveJournaledSynced(benchmark::State& state) {
    const Saved& s = project(state.range(0) != 0);
    for (auto _ : state)
        if (kz::project_replace_journaled(&s.flags, s.work.c_str(), &s.flags, s.target.c_str()) != 1)
            state.SkipWithError("save failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.bytes));
}

}  // namespace

// Argument: 0 the sample project, 1 the project of a million tetrahedra.
BENCHMARK(BM_SaveUnsynced)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveJournaledSynced)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
