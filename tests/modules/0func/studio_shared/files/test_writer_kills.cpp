// Every writer of project files killed with SIGKILL at points all through its run, from a folder holding an older
// project: each file is afterwards its complete old or complete new self, none is lost, and no temporary file is
// left under a project file's name.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "files/KZfiles.h"
#include "forms/KZforms_after.h"
#include "forms/KZforms_exbin.h"
#include "futil/KZfutil.h"
#include "modules/0func/kzcommon/futil/kill_harness.h"
#include "project_fixture/project_fixture.h"
#include "test_util.h"

namespace {

// The synthetic project in a deck-writable form: no gap nodes, nodal loads on nodes of the model, constraints of
// one digit, no initial velocity.
bool write_deckable_project(kz_fixture::Project& p, const std::string& base, kz_fixture::Options o) {
    o.gaps = false;
    if (!kz_fixture::write_project(p, base, o)) return false;
    PRJform_force& load = p.forc.force[0];
    load.type = 0;
    load.flags[0] = load.flags[1] = load.flags[2] = 0;
    for (int k = 0; k < load.nnodes; ++k) load.nlists[k] = k % p.geom.a_nnodes;
    PRJform_limit& fix = p.forc.limit[0];
    fix.lx_val = fix.ly_val = fix.lz_val = 1;
    fix.lx_rot = fix.ly_rot = fix.lz_rot = 0;
    for (int k = 0; k < fix.nnodes; ++k) fix.nlists[k] = p.geom.a_nnodes - 1 - k;
    p.forc.rec.nveloc = 0;
    p.cond.loadno = {0, 1, 0};
    p.cond.cases[0].time_loadno = p.cond.loadno.data();
    // yield-function codes of one digit, as the material cards carry them
    PRJform_prop r;
    if (KZforms_read_prop((base + ".prop").c_str(), &r) != 1) return false;
    for (int32_t e = 0; e < r.nsolid; ++e) r.soyieldfunc[e] = e % 4;
    for (int32_t e = 0; e < r.nshell; ++e) r.shyieldfunc[e] = (e + 1) % 4;
    const bool prop_ok = KZforms_write_prop((base + ".prop").c_str(), &r, &p.prop.lim) == 1;
    KZforms_free_prop(&r);
    p.set.solvloop = 12;  // control values that fit their columns
    p.set.outputstep = 3;
    return prop_ok && KZforms_write_set((base + ".set").c_str(), &p.set) == 1 && KZforms_write_forc((base + ".forc").c_str(), &p.forc.rec) == 1 &&
           KZforms_write_cond((base + ".cond").c_str(), &p.cond.rec) == 1;
}

// The before part of the geometry file from the fixture's record (the arrays stay the fixture's).
KgeomFileData geometry_of(kz_fixture::Geom& g) {
    KgeomFileData d;
    KZfiles_init_geomfile(&d);
    std::memcpy(d.magic, "GEO130", 6);
    d.reconst = 0;
    KgeomFileBefore& b = d.before;
    b.nnodes = g.nnodes, b.nsolid = g.nsolid, b.nshell = g.nshell, b.nkind = g.nkind, b.nshkey = g.nshkey;
    b.nspeckey = 0;
    b.kind2prop = g.kind2prop.data(), b.coords = g.coords.data(), b.solist = g.solist.data();
    b.sokind = g.sokind.data(), b.shlist = g.shlist.data(), b.shpairs = g.shpairs.data();
    b.shkeylists = g.shkeylists.data();
    std::memcpy(b.centre, g.centre, sizeof b.centre);
    std::memcpy(b.matrix, g.matrix, sizeof b.matrix);
    return d;
}

class WriterKills : public ::testing::Test {
protected:
    void SetUp() override {
        base = dir.file("case");
        // the old project, and the records of a different one that the writers put over it
        kz_fixture::Options older;
        older.ct_dims[0] = 9, older.ct_dims[1] = 7, older.ct_dims[2] = 6;
        older.model_cells = 3;
        ASSERT_TRUE(write_deckable_project(old_project, base, older));
        kz_fixture::Options newer;
        newer.contacts = false;
        newer.trusses = false;
        newer.ct_dims[0] = 8;
        ASSERT_TRUE(kz_fixture::write_project(new_project, ref.file("case"), newer));
        // what earlier runs left in the work folder: an analysis input, a deck, results and the solver's new ones
        for (const char* n : {"EXEC.BINP", "EXEC.INP", "vx_tmp.Bdsp", "vx_tmp.Bstr", "vx_tmp.Adsp", "vx_tmp.log"})
            put(n, std::string("older ") + n);
        before = kz_kill::snapshot(dir.path());
    }
    void put(const std::string& name, const std::string& bytes) {
        std::ofstream(dir.file(name), std::ios::binary) << bytes;
    }
    std::string path(const char* ext) const { return base + ext; }

    kz_kill::Folder dir;
    kz_test::TempDir ref;
    std::string base;
    kz_fixture::Project old_project, new_project;
    kz_kill::Files before;
};

TEST_F(WriterKills, EveryProjectFileIsOldOrNewAfterAKillAnywhere) {
    kz_fixture::Project& p = new_project;
    PRJform_sys sys{};
    std::memcpy(sys.magic, "SYS130", 6);
    for (int k = 0; k < KZ_SYS_NKIND; ++k) sys.flags[k] = k % 3 == 0;
    PRJform_pai pai{};
    std::memcpy(pai.magic, "PAI5.2", 6);
    std::vector<double> thick(6, 0.5), position(6, 2.5);
    pai.nslice = 6;
    pai.thick = thick.data();
    pai.position = position.data();
    std::snprintf(pai.ptname, sizeof pai.ptname, "%s", "ANOTHER^PATIENT");
    KgeomFileData geom = geometry_of(p.geom);
    kz_fixture::Counter counter;
    counter.n = 7000;
    const std::string folder = dir.path();

    struct Writer {
        const char* what;
        std::function<bool()> write;
        std::vector<const char*> present = {};  // files the run finds beside the old project (named, holding their name)
    };
    const std::vector<Writer> writers = {
        {"system", [&] { return KZforms_write_system(path(".sys").c_str(), &sys) == 1; }},
        {"settings", [&] { return KZforms_write_set(path(".set").c_str(), &p.set) == 1; }},
        {"geometry", [&] { return KZfiles_write_geomfile(path(".geom").c_str(), &geom) == 1; }},
        {"mesh", [&] { return KZforms_write_mesh(path(".mesh").c_str(), &p.mesh.rec) == 1; }},
        {"properties", [&] { return kz_fixture::write_prop(path(".prop"), p.prop, counter); }},
        {"loads", [&] { return KZforms_write_forc(path(".forc").c_str(), &p.forc.rec) == 1; }},
        {"steps", [&] { return KZforms_write_cond(path(".cond").c_str(), &p.cond.rec) == 1; }},
        {"CT volume", [&] { return kz_fixture::write_ctm(path(".ctm"), p.ctm); }},
        {"ROI", [&] { return kz_fixture::write_roi(path(".roi"), p.roi); }},
        {"phantom", [&] { return kz_fixture::write_phan(path(".phan"), p.phan); }},
        {"DICOM parameters", [&] { return KZforms_write_pai(path(".pai").c_str(), &pai) == 1; }},
        {"analysis input",
         [&] { return KZforms_rewrite_exbinproj(base.c_str(), (folder + "/EXEC.BINP").c_str()) == 1; }},
        {"deck",
         [&] {
             std::string why;
             if (KZfiles_write_exinp(path(".sys").c_str(), &why) == 1) return true;
             std::fprintf(stderr, "deck: %s\n", why.c_str());
             return false;
         }},
        {"results as the solver run tidies them", [&] { return KZform_after_solver_clean(1, folder.c_str()) == 1; },
         {"EXEC.Bdsp", "EXEC.Bstr", "EXEC.Adsp", "EXEC.LOG", "EXEC.PRN"}},
    };
    int kills = 0, temporaries = 0;
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.what);
        kz_kill::Files old_state = before;
        for (const char* n : w.present) old_state[n] = n;
        kz_kill::Sweep s{folder, old_state, w.write};
        s.budget = 6;
        // the next open of the project, and the next tidy-up of the work folder, remove what the killed writer
        // left under a temporary name
        std::vector<std::string> left;
        s.settle = [&] {
            for (const auto& [name, bytes] : kz_kill::snapshot(folder)) temporaries += kz::temp_owner(name) > 0 ? 1 : 0;
            EXPECT_EQ(kz::recover_project_save(path(".sys")), kz::SaveRecovery::None);
            kz::remove_dead_temps(folder, "EXEC.");
            for (const auto& [name, bytes] : kz_kill::snapshot(folder))
                if (kz::temp_owner(name) > 0) left.push_back(name);
        };
        EXPECT_EQ(kz_kill::run(s), std::vector<std::string>{});
        EXPECT_EQ(left, std::vector<std::string>{});
        EXPECT_EQ(s.kills, std::min<long>(s.points, 6)) << s.points << " points";
        kills += s.kills;
    }
    EXPECT_GT(kills, 60);
    EXPECT_GT(temporaries, 20) << "the kills fell where no writer had a temporary file";
}

// The harness itself: a writer that puts its bytes straight over the old file is caught torn.
TEST_F(WriterKills, HarnessCatchesAWriterThatTruncatesInPlace) {
    const std::string target = path(".cond");
    const std::string bytes(200000, 'x');
    kz_kill::Sweep s{dir.path(), before, [&] {
                         std::FILE* fp = std::fopen(target.c_str(), "wb");
                         if (!fp) return false;
                         kz::BinWriter w(fp);
                         for (std::size_t at = 0; at < bytes.size(); at += 4096) {
                             w.bytes(bytes.data() + at, std::min<std::size_t>(4096, bytes.size() - at));
                             std::fflush(fp);
                         }
                         return std::fclose(fp) == 0 && w.ok();
                     }};
    const std::vector<std::string> faults = kz_kill::run(s);
    ASSERT_FALSE(faults.empty());
    EXPECT_NE(faults[0].find("case.cond neither old nor new"), std::string::npos) << faults[0];
}

}  // namespace
