// One part of a settings file rewritten from a settings group, the rest of the file kept.
#include <functional>
#include <sys/stat.h>

#include "misc/KZpaths.h"
#include "om.h"
#include "set_fixture.h"

namespace setfile_rewrite {

using namespace set_test;
using set_test::Bytes;
using set_test::read_bytes;
using set_test::write_bytes;

using Rewrite = std::function<int(const char*, OMobj_id)>;

// Each test starts from a project file at "path" holding "original" and a source file whose bytes
// differ from it. The source is loaded into a settings group, a rewrite takes one part from that
// group, and the whole file is compared with an expected copy patched by copy_span(). A byte too
// many or too few therefore shows up as a difference.
class SetRewrite : public SetFile {
protected:
    void SetUp() override {
        SetFile::SetUp();
        // the project file holds 1 in "allowinvert", which the rewrites 1 to 4 store as 0
        original[at_] = 1;
        write_bytes(path, original);
        // the group holds other values than the file in every member
        source = distinct_settings(at_, 13, 5);
        // Starts past the first 8 bytes, which no rewrite takes from the group, and skips the four
        // of "allowinvert", which has its own rule. An equal byte elsewhere would hide a field
        // that was wrongly kept or wrongly copied.
        for (size_t k = 8; k < source.size(); ++k)
            if (k < at_ || k >= at_ + 4) { ASSERT_NE(source[k], original[k]) << k; }
        write_bytes(source_path, source);
        std::string probe = dir.file("probe.set");
        // The start of a part is found from its first field in a probe file, so the tests do not
        // depend on how the struct is laid out in memory.
        material = file_offset(probe, [](PRJform_set& s) { s.b_proptype = 1; });
        loadkind = file_offset(probe, [](PRJform_set& s) { s.forckinds[0] = 1; });
        solver = file_offset(probe, [](PRJform_set& s) { s.solver_type = 1; });
        batch = file_offset(probe, [](PRJform_set& s) { s.batch_flag = 1; });
        // the parts lie one after the other: phantom, 25 mesher fields of 972 bytes, material, ...
        ASSERT_EQ(material, 984u);
        // The 984 above is the 12 bytes before the mesher fields plus their 972. The offsets have
        // to rise, because they bound half-open spans and copy_span() copies nothing when the
        // start lies behind the end.
        ASSERT_LT(loadkind, solver);
        ASSERT_LT(solver, batch);
        // installation folder with the default settings "pref.set"
        mkdir(inst.c_str(), 0755);
        // The folder holds no "pref.set" yet. A test of the solver rewrite has to call
        // write_pref() first, or the rewrite returns 0 before it touches the project file.
        kz::kit::set_path(0, inst);
    }
    // The default settings file, holding solvloop.
    void write_pref(const std::string& where, int solvloop) {
        // All other members stay zero, so the loop count is the one value by which a test can tell
        // which "pref.set" was used.
        PRJform_set p{};
        std::memcpy(p.magic, "SET130", 6);
        p.solvloop = solvloop;
        ASSERT_EQ(KZforms_write_set(where.c_str(), &p), 1);
    }
    // Gives a group filled from the source file. With edits the group's definition lacks a member
    // or has one too short, so the read has to report -1, and the group is still returned for the
    // rewrite under test. The check is an EXPECT because a fatal gtest assertion cannot stand in a
    // function that returns a value.
    OMobj_id loaded(const char* name, const std::vector<std::pair<std::string, std::string>>& edits = {}) {
        OMobj_id g = group(name, edits);
        EXPECT_EQ(KZfiles_read_set(source_path.c_str(), g), edits.empty() ? 1 : -1) << errors;
        return g;
    }
    // Copies the half-open range from "source" to the same offsets in "to". It reads the fixture's
    // member, so a test that replaces "source" changes what is expected.
    void copy_span(Bytes& to, size_t from, size_t end) {
        for (size_t k = from; k < end; ++k) to[k] = source[k];
    }

    std::string source_path = dir.file("source.set");
    std::string inst = dir.file("inst");
    Bytes source;
    size_t material = 0, loadkind = 0, solver = 0, batch = 0;
};

// Fits the solver rewrite, which takes an extra flag, to the signature the other four share. The
// flag is 0 here; its effect on the loop count is checked in SolverPartIsTidiedAsItIsSaved.
int rewrite5(const char* p, OMobj_id g) { return KZfiles_rewrite_set5(p, 0, g); }

TEST_F(SetRewrite, EachPartTakesItsFieldsFromTheGroupAndKeepsTheRest) {
    OMobj_id g = loaded("setform");
    struct Case {
        const char* what;
        Rewrite fn;
        // Byte ranges, end excluded, that the rewrite has to take from the group. The second
        // rewrite has two, since the batch flag lies behind the solver fields and away from the
        // mesher part.
        std::vector<std::pair<size_t, size_t>> spans;
    } cases[] = {
        {"phantom", KZfiles_rewrite_set1, {{8, 12}}},
        {"mesher and batch flag", KZfiles_rewrite_set2, {{12, material}, {batch, batch + 4}}},
        {"material", KZfiles_rewrite_set3, {{material, loadkind}}},
        {"load kinds", KZfiles_rewrite_set4, {{loadkind, solver}}},
    };
    for (auto& c : cases) {
        // Starts every case from the same bytes, otherwise the part written by the case before
        // would count as a difference.
        write_bytes(path, original);
        ASSERT_EQ(c.fn(path.c_str(), g), 1) << c.what;
        Bytes want = original;
        for (auto [from, end] : c.spans) copy_span(want, from, end);
        want[at_] = 0;
        EXPECT_EQ(read_bytes(path), want) << c.what;
    }
}

// With values that need no tidying, the solver rewrite stores the group's solver part as it is, "allowinvert"
// included.
TEST_F(SetRewrite, SolverPartComesFromTheGroup) {
    write_pref(inst + "/pref.set", 42);
    OMobj_id g = loaded("setform");
    // These values switch the tidying off: no interruption to clear, no automatic loop count that
    // could become the 42 of "pref.set", and a solver kind that keeps its GPU number.
    for (auto [name, v] : {std::pair{"interupted", 0}, {"sloopauto", 0}, {"solv_kind", 2}, {"allowinvert", 1}})
        ASSERT_EQ(OMset_name_int_val(g, OMstr_to_name(name), v), 1);
    std::string saved = dir.file("saved.set");
    // The group no longer matches the source file after the four changes, so it is saved in full
    // and those bytes become the expected solver part.
    ASSERT_EQ(KZfiles_write_set(saved.c_str(), g), 1);
    source = read_bytes(saved);
    ASSERT_EQ(KZfiles_rewrite_set5(path.c_str(), 0, g), 1);
    Bytes want = original;
    // The span runs to the end of the file and so includes the batch flag.
    copy_span(want, solver, want.size());
    EXPECT_EQ(read_bytes(path), want);
    EXPECT_EQ(want[at_], 1);
}

TEST_F(SetRewrite, SolverPartIsTidiedAsItIsSaved) {
    write_pref(inst + "/pref.set", 42);
    OMobj_id g = loaded("setform");
    auto set = [&](const char* name, int v) { ASSERT_EQ(OMset_name_int_val(g, OMstr_to_name(name), v), 1); };
    // Rewrites the solver part and reads the file back as a struct. Group and file carry over from
    // call to call, so each block below sets the members it depends on.
    auto saved = [&](int flag) {
        PRJform_set s{};
        EXPECT_EQ(KZfiles_rewrite_set5(path.c_str(), flag, g), 1);
        EXPECT_EQ(KZforms_read_set(path.c_str(), &s), 1);
        return s;
    };

    // break limits only with breaking on, every output item when the choice is off, never an interruption
    set("lim_break", 0);
    set("out_item", 0);
    set("interupted", 5);
    PRJform_set s = saved(0);
    EXPECT_EQ(field(s.lim_bsolid), std::vector<double>(3, 0.0));
    EXPECT_EQ(field(s.lim_bshell), std::vector<double>(3, 0.0));
    EXPECT_EQ(field(s.out_nditem), std::vector<double>(4, 1.0));
    EXPECT_EQ(field(s.out_clitem), std::vector<double>(9, 1.0));
    EXPECT_EQ(s.interupted, 0);
    set("lim_break", 1);
    set("out_item", 1);
    s = saved(0);
    EXPECT_EQ(field(s.lim_bsolid), arr(g, "lim_bsolid"));
    EXPECT_EQ(field(s.out_clitem), arr(g, "out_clitem"));

    // the loop count of automatic loops
    struct Loop {
        // An automatic count is stored as 1 when solver_type is 0, solver1 is 2 and the flag is 0.
        // Changing any one of these three gives the 42 of "pref.set". Without sloopauto the
        // group's own 17 is kept, whatever the others hold.
        int sloopauto, solver_type, solver1, flag, want;
    } loops[] = {
        {1, 0, 2, 0, 1}, {1, 0, 2, 1, 42}, {1, 1, 2, 0, 42}, {1, 0, 1, 0, 42}, {0, 0, 2, 0, 17}, {0, 1, 1, 1, 17},
    };
    set("solvloop", 17);
    for (const Loop& l : loops) {
        set("sloopauto", l.sloopauto);
        set("solver_type", l.solver_type);
        set("solver1", l.solver1);
        EXPECT_EQ(saved(l.flag).solvloop, l.want)
            << l.sloopauto << " " << l.solver_type << " " << l.solver1 << " " << l.flag;
    }

    // the GPU only for its solver kind
    struct Gpu {
        // Kind 2 keeps a GPU number from 0 up and turns -1 into 0, so {2, 3} stays 3. The other
        // kinds store -1 even when the group names a GPU.
        int kind, gpu, want;
    } gpus[] = {{2, -1, 0}, {2, 3, 3}, {2, 0, 0}, {1, 3, -1}, {0, -1, -1}};
    for (const Gpu& c : gpus) {
        set("solv_kind", c.kind);
        set("solv_gpu", c.gpu);
        EXPECT_EQ(saved(0).solv_gpu, c.want) << c.kind << " " << c.gpu;
    }
}

TEST_F(SetRewrite, DefaultSettingsComeFromTheTempCopyFirst) {
    OMobj_id g = loaded("setform");
    // With an automatic loop count and solver_type 1 the stored count is the one from "pref.set",
    // which makes visible which copy was read.
    ASSERT_EQ(OMset_name_int_val(g, OMstr_to_name("sloopauto"), 1), 1);
    ASSERT_EQ(OMset_name_int_val(g, OMstr_to_name("solver_type"), 1), 1);

    // without any "pref.set" nothing is read or written
    EXPECT_EQ(KZfiles_rewrite_set5(path.c_str(), 0, g), 0);
    EXPECT_EQ(read_bytes(path), original);
    std::string missing = dir.file("missing.set");
    // Project file and defaults are both missing here and the answer is 0. With the defaults
    // present a missing project file gives -1, so the missing defaults decide first.
    EXPECT_EQ(KZfiles_rewrite_set5(missing.c_str(), 0, g), 0);

    PRJform_set s{};
    write_pref(inst + "/pref.set", 42);
    ASSERT_EQ(KZfiles_rewrite_set5(path.c_str(), 0, g), 1);
    ASSERT_EQ(KZforms_read_set(path.c_str(), &s), 1);
    EXPECT_EQ(s.solvloop, 42);

    mkdir((inst + "/temp").c_str(), 0755);
    // The installation folder still holds 42, so reading back 43 proves that the copy in "temp"
    // wins.
    write_pref(inst + "/temp/pref.set", 43);
    ASSERT_EQ(KZfiles_rewrite_set5(path.c_str(), 0, g), 1);
    ASSERT_EQ(KZforms_read_set(path.c_str(), &s), 1);
    EXPECT_EQ(s.solvloop, 43);

    // a "pref.set" that is no current settings file counts as missing
    write_bytes(inst + "/temp/pref.set", Bytes(original.begin(), original.end() - 1));
    write_bytes(path, original);
    // The intact "pref.set" in the installation folder does not step in for the cut one in "temp":
    // a copy that exists but cannot be read ends the rewrite with 0.
    EXPECT_EQ(KZfiles_rewrite_set5(path.c_str(), 0, g), 0);
    EXPECT_EQ(read_bytes(path), original);
}

// A member that fails leaves the file byte for byte as it was.
TEST_F(SetRewrite, FailingMemberLeavesTheFileAsItWas) {
    // Without the defaults the solver cases would return 0 and never get as far as the member that
    // fails.
    write_pref(inst + "/pref.set", 42);
    struct Case {
        const char* what;
        Rewrite fn;
        std::vector<std::pair<std::string, std::string>> edits;
    } cases[] = {
        {"phantom", KZfiles_rewrite_set1, {{" phantom", ""}}},
        {"ftw_max_iter", KZfiles_rewrite_set2, {{" ftw_max_iter", ""}}},
        {"so_min", KZfiles_rewrite_set2, {{" so_min", ""}}},
        {"batch_flag", KZfiles_rewrite_set2, {{" batch_flag", ""}}},
        {"short so_edge", KZfiles_rewrite_set2, {{"so_edge[14]", "so_edge[5]"}}},
        {"b_youngval", KZfiles_rewrite_set3, {{" b_youngval", ""}}},
        {"velokinds", KZfiles_rewrite_set4, {{" velokinds[", ""}}},
        {"disp_nodes", KZfiles_rewrite_set4, {{" disp_nodes", ""}}},
        {"limden_org", rewrite5, {{" limden_org[", ""}}},
        {"interupted", rewrite5, {{" interupted", ""}}},
    };
    int n = 0;
    for (auto& c : cases) {
        // Each group gets its own name, "lacking0" onwards. The project file is not restored
        // between cases, since each of them has to leave it as "original".
        OMobj_id g = loaded(("lacking" + std::to_string(n++)).c_str(), c.edits);
        EXPECT_EQ(c.fn(path.c_str(), g), -1) << c.what;
        EXPECT_EQ(read_bytes(path), original) << c.what;
    }
    // an unset member fails as a missing one does
    OMobj_id g = loaded("setform");
    ASSERT_EQ(OMunset_val(OMfind_subobj(g, OMstr_to_name("phantom"), OM_OBJ_RW)), 1);
    EXPECT_EQ(KZfiles_rewrite_set1(path.c_str(), g), -1);
    EXPECT_EQ(read_bytes(path), original);
}

TEST_F(SetRewrite, UnreadableFileIsNeitherRewrittenNorCreated) {
    // The defaults are in place so that the solver rewrite, too, fails on the project file with -1
    // and not on "pref.set" with 0.
    write_pref(inst + "/pref.set", 42);
    OMobj_id g = loaded("setform");
    Bytes foreign = original;
    std::memcpy(foreign.data(), "SET100", 6);
    Bytes shortened(original.begin(), original.end() - 1);
    const std::pair<const char*, const Bytes*> files[] = {
        {"missing", nullptr}, {"foreign magic", &foreign}, {"short", &shortened}};
    const Rewrite fns[] = {KZfiles_rewrite_set1, KZfiles_rewrite_set2, KZfiles_rewrite_set3, KZfiles_rewrite_set4,
                           rewrite5};
    for (auto& [what, bytes] : files)
        for (size_t k = 0; k < std::size(fns); ++k) {
            // All five rewrites share one path per kind of file. The missing one is not written by
            // the test, so a rewrite that created it would be caught by the check below.
            std::string p = dir.file(std::string(what) + ".set");
            if (bytes) write_bytes(p, *bytes);
            EXPECT_EQ(fns[k](p.c_str(), g), -1) << what << " " << k + 1;
            if (bytes)
                EXPECT_EQ(read_bytes(p), *bytes) << what << " " << k + 1;
            else
                EXPECT_FALSE(std::ifstream(p).good()) << k + 1;
        }
}

}  // namespace setfile_rewrite
