// Upgrade in place of surface-mesh files of every older layout and of the card deck: the old layouts are
// written here from their tables, upgraded, and read back through the record reader and the loader.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "futil/KZbinio.h"
#include "forms/KZforms_mesh.h"
#include "files/KZfiles.h"
#include "upgrade_files.h"
#include "project_fixture/project_fixture.h"

namespace {

using kz_test::Bytes;
using kz_test::read_bytes;
using kz_test::write_bytes;

using Read = kz_test::ReadMesh;

// A record written in an old layout ("MES7.0" to "MES3.4") as the layout tables give it.
void write_old(const std::string& path, const char* magic, const PRJform_mesh& m) {
    // The magic becomes a number such as 34 for "MES3.4" or 70 for "MES7.0"; the layout
    // differences below are expressed as comparisons with it.
    const int v = KZforms_translate_mesh_ver(magic);
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    kz::BinWriter w(fp);
    // The magic takes 8 bytes in the file: six characters and two zero bytes.
    char mg[8] = {};
    std::memcpy(mg, magic, 6);
    w.bytes(mg, 8);
    // Both counts come before both arrays, so a reader knows the two sizes before the first
    // coordinate.
    auto arrays = [&](int s) {
        w.i32(m.nnodes[s]);
        w.i32(m.nshell[s]);
        w.f32s(m.coords[s], 3 * size_t(m.nnodes[s]));
        w.i32s(m.shlist[s], 3 * size_t(m.nshell[s]));
    };
    // The oldest layout has no part flags, names or axes: one part, with an extra integer between
    // its two counts. The file is finished here, so it is closed before the early return.
    if (v == 34) {
        w.f64(m.capa_org[0]);
        w.i32(m.nnodes[0]);
        w.i32(77);  // dropped
        w.i32(m.nshell[0]);
        w.f32s(m.coords[0], 3 * size_t(m.nnodes[0]));
        w.i32s(m.shlist[0], 3 * size_t(m.nshell[0]));
        std::fclose(fp);
        return;
    }
    // Layouts up to 5.2 have five slots in each half, later ones seven. In memory the second half
    // starts at index 7 in both cases, so the five-slot flags are written as 0-4 and 7-11.
    const int nslot = v <= 52 ? 5 : 7;
    if (nslot == 7) {
        w.i32s(m.partflag, 14);
    } else {
        w.i32s(m.partflag, 5);
        w.i32s(m.partflag + 7, 5);
    }
    for (int s = 0; s < nslot; ++s) {
        // A slot with flag 0 takes no space in the file, so the flags must be read correctly to
        // find anything after them.
        if (!m.partflag[s]) continue;
        if (v >= 62) w.i32(m.mstype[s]);
        w.f64(m.capa_org[s]);
        arrays(s);
        if (v >= 70) w.bytes(m.roi_name[s], 20);
    }
    for (int s = 7; s < 7 + nslot; ++s) {
        if (!m.partflag[s]) continue;
        // The group tables cover the import half alone and are indexed from 0: slot 9 uses entry
        // 2.
        const int k = s - 7;
        if (v == 50) w.f64(123.0);
        arrays(s);
        // Layout 5.0 has a number before the arrays and no group tables after them.
        if (v == 50) continue;
        w.i32(m.ngroup[k]);
        if (v >= 70)
            for (int g = 0; g < 20; ++g) w.bytes(m.group_name[k][g], 20);
        // The tables have their full size for 20 sub-parts, whatever ngroup says: 6 floats each
        // for the base axis (120), 3 for a centre (60) and 9 for the local vectors (180).
        w.i32s(m.nodearr[k], 20);
        w.i32s(m.shellarr[k], 20);
        w.f32s(m.baseaxis[k], 120);
        w.f32s(m.centre[k], 60);
        w.f32s(m.disppos[k], 60);
        w.f32s(m.dispsiz[k], 20);
        w.f32s(m.localvec[k], 180);
        if (v >= 70) w.f32s(m.centre_org[k], 60), w.f32s(m.localvec_org[k], 180);
    }
    if (v >= 62) {
        // Full axis records start with 6.2. Layouts 5.2 and 6.0 store one segment per part, 6 + 3
        // + 1 + 1 = 11 doubles, and 5.0 has no axes.
        kz::write_bone_axes(w, m.axis_calc, m.axis);
    } else if (v >= 52) {
        w.i32s(m.axis_calc, 5);
        for (const KaxisPart& a : m.axis) w.f64s(a.point, 6), w.f64s(a.vector, 3), w.f64(a.alpha[0]), w.f64(a.beta[0]);
    }
    std::fclose(fp);
}

// Writes a complete project, then lets each test replace its mesh file with an older layout made
// from the record in `p`. That record stays in memory as the expected content after the upgrade.
class MeshConvert : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        ASSERT_TRUE(kz_fixture::write_project(p, dir.file("prj")));
        path = p.path(".mesh");
        // Type 2 differs from the type 1 that an upgrade fills in, so a test can tell a stored
        // type from a default one.
        for (KaxisPart& a : p.mesh.rec.axis) a.axistype = 2;
    }
    // Takes the path of the .sys file and upgrades the .mesh file of the same project. The tests
    // expect 1 for an upgraded or already current file, 0 for a missing one and -1 for a refusal.
    int convert() { return KZfiles_convert_mesh(p.path(".sys").c_str()); }
    // The upgraded file read back through the record reader and the loader; a second upgrade finds it current.
    void read_back(Read& r) {
        // Call this after a successful convert(). The record stays in `r` for the caller's own
        // checks, while the loader call shows that the V objects can be filled from the same file.
        ASSERT_EQ(KZforms_read_mesh(path.c_str(), &r.m), 1);
        KmeshSummary s;
        ASSERT_EQ(KZfiles_read_mesh(path.c_str(), obj("mblock"), obj("baxis"), s), 1);
        // Upgrading again must not change a byte, and the temporary file with the suffix .tt must
        // be gone.
        const Bytes once = read_bytes(path);
        ASSERT_EQ(convert(), 1);
        EXPECT_EQ(read_bytes(path), once);
        EXPECT_FALSE(kz::file_exists(path + ".tt"));
    }
    kz_fixture::Project p;
    std::string path;
};

TEST_F(MeshConvert, V70GainsThePointCountAndTheAxisCorrection) {
    PRJform_mesh& o = p.mesh.rec;
    KaxisPart& a = o.axis[3];
    a.axistype = 4;
    // A segment is six numbers, start and end point, so `point + 6` is segment 1 and `point + 12`
    // segment 2, counted from 0.
    const double seg1[6] = {0, 0, 0, 2, 4, 6}, seg2_start[3] = {7, 7, 7};
    std::memcpy(a.point + 6, seg1, sizeof seg1);
    std::memcpy(a.point + 12, seg2_start, sizeof seg2_start);
    write_old(path, "MES7.0", o);
    ASSERT_EQ(convert(), 1);
    // expected: the same record as "MES8.0" without points, segment 2 shrunk to (1, 2, 3), segment 3 from (7, 7, 7)
    PRJform_mesh want = o;
    want.npoints = 0;
    want.points = nullptr;
    // (1, 2, 3) is the midpoint of segment 1, which runs from (0, 0, 0) to (2, 4, 6). It is both
    // ends of the new segment 2, and the old start of segment 2 moves on to segment 3.
    const double mid[6] = {1, 2, 3, 1, 2, 3};
    std::memcpy(want.axis[3].point + 12, mid, sizeof mid);
    std::memcpy(want.axis[3].point + 18, seg2_start, sizeof seg2_start);
    // unused import slots carry the reader's defaults
    Read r;
    read_back(r);
    // Slot 2 is left out because its stored values are under test. The other slots are copied from
    // the result, so the byte comparison below does not check these three tables there.
    for (int k : {0, 1, 3, 4, 5, 6})
        std::memcpy(want.localvec[k], r.m.localvec[k], sizeof want.localvec[k]),
            std::memcpy(want.localvec_org[k], r.m.localvec_org[k], sizeof want.localvec_org[k]),
            std::memcpy(want.dispsiz[k], r.m.dispsiz[k], sizeof want.dispsiz[k]);
    const std::string f = dir.file("want.mesh");
    ASSERT_EQ(KZforms_write_mesh(f.c_str(), &want), 1);
    EXPECT_EQ(read_bytes(path), read_bytes(f));
}

TEST_F(MeshConvert, V62ToV52KeepWhatTheyHold) {
    const PRJform_mesh& o = p.mesh.rec;
    for (const char* magic : {"MES6.2", "MES6.0", "MES5.2"}) {
        SCOPED_TRACE(magic);
        const int v = KZforms_translate_mesh_ver(magic);
        write_old(path, magic, o);
        ASSERT_EQ(convert(), 1);
        Read r;
        read_back(r);
        const PRJform_mesh& m = r.m;
        // The explicit length 8 makes the comparison include the two zero bytes at the end.
        EXPECT_EQ(std::string(m.magic, 8), std::string("MES8.0\0\0", 8));
        // The five-slot layout does not store flags 5, 6, 12 and 13, so this holds for 5.2 because
        // the fixture leaves those slots unused.
        EXPECT_TRUE(std::equal(o.partflag, o.partflag + 14, m.partflag));
        // Slots 0 and 2 are from the first half and 9 from the import half; the group checks below
        // use index 2 for the last one, 9 - 7.
        for (int s : {0, 2, 9}) {
            ASSERT_EQ(m.nnodes[s], o.nnodes[s]);
            EXPECT_EQ(std::vector<float>(m.coords[s], m.coords[s] + 3 * m.nnodes[s]), p.mesh.coords[s]);
            EXPECT_EQ(std::vector<int32_t>(m.shlist[s], m.shlist[s] + 3 * m.nshell[s]), p.mesh.shlist[s]);
        }
        // The type is stored from 6.2 on; older files get 0.
        EXPECT_EQ(m.mstype[2], v == 62 ? 1 : 0);
        EXPECT_EQ(m.capa_org[2], o.capa_org[2]);
        // Names came with 7.0, so after an upgrade from these layouts they must be empty strings.
        EXPECT_EQ(m.roi_name[0][0], '\0');
        EXPECT_EQ(m.group_name[2][1][0], '\0');
        EXPECT_EQ(m.ngroup[2], o.ngroup[2]);
        EXPECT_EQ(0, std::memcmp(m.nodearr[2], o.nodearr[2], sizeof m.nodearr[2]));
        EXPECT_EQ(0, std::memcmp(m.localvec[2], o.localvec[2], sizeof m.localvec[2]));
        EXPECT_EQ(0, std::memcmp(m.dispsiz[2], o.dispsiz[2], sizeof m.dispsiz[2]));
        // The original centres and vectors are not in these layouts either: the centres become
        // zero and the first sub-part gets the identity matrix.
        EXPECT_EQ(std::vector<float>(m.centre_org[2], m.centre_org[2] + 60), std::vector<float>(60, 0.0f));
        EXPECT_EQ(std::vector<float>(m.localvec_org[2], m.localvec_org[2] + 9),
                  std::vector<float>({1, 0, 0, 0, 1, 0, 0, 0, 1}));
        EXPECT_EQ(0, std::memcmp(m.axis_calc, o.axis_calc, sizeof m.axis_calc));
        for (int ax = 0; ax < 5; ++ax) {
            const KaxisPart &got = m.axis[ax], &had = o.axis[ax];
            // Layout 6.2 stores whole axis records, so they must survive bit for bit, including
            // the type 2 set in SetUp().
            if (v == 62) {
                EXPECT_EQ(0, std::memcmp(&got, &had, sizeof got));
                continue;
            }
            // one segment stored: the rest are the initial ones
            EXPECT_EQ(got.axistype, 1);
            EXPECT_EQ(std::vector<double>(got.point, got.point + 6), std::vector<double>(had.point, had.point + 6));
            EXPECT_EQ(std::vector<double>(got.point + 6, got.point + 12), std::vector<double>({0, 0, 0, 0, 0, 1}));
            EXPECT_EQ(std::vector<double>(got.vector, got.vector + 6),
                      std::vector<double>({had.vector[0], had.vector[1], had.vector[2], 0, 0, 1}));
            EXPECT_EQ(got.alpha[0], had.alpha[0]);
            EXPECT_EQ(got.beta[0], had.beta[0]);
            EXPECT_EQ(got.beta[1], 0.0);
        }
        EXPECT_EQ(m.npoints, 0);
    }
}

TEST_F(MeshConvert, V50PlacesImportPartsOnTheirBoundingBoxAndV34HasOnePart) {
    PRJform_mesh& o = p.mesh.rec;
    // Five nodes spanning x 0 to 10, y 0 to 20 and z 5 to 45, with nodes 0 and 1 at opposite
    // corners of the box.
    std::vector<float> box = {0, 0, 5, 10, 20, 45, 3, 4, 30, 2, 0, 6, 1, 1, 7};
    // Slot 9 is switched off so that slot 7 is the one import part. Its flag 3 has to come back as
    // 1.
    o.partflag[9] = 0;
    o.partflag[7] = 3;
    o.nnodes[7] = 5, o.nshell[7] = 1;
    o.coords[7] = box.data();
    const int32_t tri[3] = {0, 1, 4};
    // The cast is harmless here since write_old() just reads the array; the record must not be
    // used after `box` and `tri` go out of scope.
    o.shlist[7] = const_cast<int32_t*>(tri);
    write_old(path, "MES5.0", o);
    ASSERT_EQ(convert(), 1);
    Read r;
    read_back(r);
    EXPECT_EQ(r.m.partflag[7], 1);
    EXPECT_EQ(r.m.ngroup[0], 1);
    // The axis runs through the middle of the box in x and y, (0 + 10) / 2 = 5 and (0 + 20) / 2 =
    // 10, from the lowest z 5 to the highest z 45. The centre is its lower end, the display
    // position its upper end, and the size its length 45 - 5 = 40.
    EXPECT_EQ(std::vector<float>(r.m.baseaxis[0], r.m.baseaxis[0] + 6), std::vector<float>({5, 10, 5, 5, 10, 45}));
    EXPECT_EQ(std::vector<float>(r.m.centre[0], r.m.centre[0] + 3), std::vector<float>({5, 10, 5}));
    EXPECT_EQ(std::vector<float>(r.m.disppos[0], r.m.disppos[0] + 3), std::vector<float>({5, 10, 45}));
    EXPECT_EQ(r.m.dispsiz[0][0], 40.0f);
    EXPECT_EQ(r.m.nodearr[0][0], 0);
    // Layout 5.0 holds no axes, so the initial state is expected: not calculated and type 1.
    EXPECT_EQ(r.m.axis_calc[0], 0);
    EXPECT_EQ(r.m.axis[0].axistype, 1);

    write_old(path, "MES3.4", o);
    ASSERT_EQ(convert(), 1);
    Read r34;
    read_back(r34);
    // The single part of the oldest layout goes to slot 0, even though the record it was written
    // from had other flags set.
    EXPECT_EQ(std::vector<int32_t>(r34.m.partflag, r34.m.partflag + 14), std::vector<int32_t>({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(r34.m.capa_org[0], o.capa_org[0]);
    EXPECT_EQ(std::vector<float>(r34.m.coords[0], r34.m.coords[0] + 3 * o.nnodes[0]), p.mesh.coords[0]);
}

TEST_F(MeshConvert, CardDeckAndCurrentFile) {
    // The project's own file is already in the current layout, so the upgrade must succeed without
    // rewriting its content.
    const Bytes current = read_bytes(path);
    ASSERT_EQ(convert(), 1);
    EXPECT_EQ(read_bytes(path), current);
    // The stream is a temporary and closes at the end of this statement, so the whole deck is on
    // disk before convert() reads it.
    std::ofstream(path) << "TITLE deck\nCAPA 1.5E+01\nCNTND              3\n"
                           "NODE       1 0.0            0.0            0.0\n"
                           "NODE       2 1.0E+00        0.0            0.0\n"
                           "NODE       3 0.0            1.0E+00        0.0\n"
                           "CNTEL         0         1\nSHELL      1      1      3      2\n";
    ASSERT_EQ(convert(), 1);
    Read r;
    read_back(r);
    EXPECT_EQ(r.m.partflag[0], 1);
    EXPECT_EQ(r.m.capa_org[0], 15.0);
    // The deck counts nodes from 1 and names the corners 1, 3, 2. Counted from 0 that is 0, 2, 1,
    // and the expected 0, 1, 2 has the last two exchanged, which reverses the winding.
    EXPECT_EQ(std::vector<int32_t>(r.m.shlist[0], r.m.shlist[0] + 3), std::vector<int32_t>({0, 1, 2}));
}

// Every shorter copy of a file of each layout is refused and left as it was.
TEST_F(MeshConvert, CutFiles) {
    for (const char* magic : {"MES7.0", "MES6.2", "MES6.0", "MES5.2", "MES5.0", "MES3.4"}) {
        SCOPED_TRACE(magic);
        // A new full file is written for each layout, because a successful upgrade would replace
        // it with the current one.
        write_old(path, magic, p.mesh.rec);
        kz_test::expect_cuts_refused(path, [&] { return convert(); });
    }
}

// Every refused file is left as it was, with no temporary file beside it.
TEST_F(MeshConvert, RefusedFilesStayAsTheyWere) {
    struct Case {
        const char* what;
        const char* magic;
        // A plain function pointer is enough because none of the lambdas captures anything; each
        // one breaks the record in a single respect before it is written.
        void (*spoil)(PRJform_mesh&);
        size_t cut = 0;  // bytes cut from the end
    };
    // The limits are hit exactly: a corner equal to nnodes is one past the last valid index, and
    // 21 sub-parts is one more than the tables hold.
    const Case cases[] = {
        {"MES5.0 part without triangles", "MES5.0", [](PRJform_mesh& m) { m.nshell[0] = 0; }},
        {"MES3.4 part without triangles", "MES3.4", [](PRJform_mesh& m) { m.nshell[0] = 0; }},
        {"MES6.2 part without nodes", "MES6.2", [](PRJform_mesh& m) { m.nnodes[2] = 0, m.nshell[2] = 0; }},
        {"corner naming no node", "MES6.0", [](PRJform_mesh& m) { m.shlist[2][1] = m.nnodes[2]; }},
        {"negative corner", "MES7.0", [](PRJform_mesh& m) { m.shlist[0][0] = -1; }},
        {"21 sub-parts", "MES6.2", [](PRJform_mesh& m) { m.ngroup[2] = 21; }},
        {"short file", "MES5.2", [](PRJform_mesh&) {}, 9},
        {"unknown binary magic", "MES9.9", [](PRJform_mesh&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new project per case, so that the damage done by one spoil function does not carry
        // over to the next.
        kz_fixture::Project q;
        ASSERT_TRUE(kz_fixture::write_project(q, dir.file("prj")));
        c.spoil(q.mesh.rec);
        if (std::strcmp(c.magic, "MES9.9") == 0) {
            // No layout belongs to "MES9.9", so a valid 6.2 file is written and its six magic
            // characters are replaced.
            write_old(path, "MES6.2", q.mesh.rec);
            Bytes b = read_bytes(path);
            std::memcpy(b.data(), c.magic, 6);
            write_bytes(path, b);
        } else {
            write_old(path, c.magic, q.mesh.rec);
        }
        Bytes old = read_bytes(path);
        // With cut 0 this changes nothing; the short-file case loses its last 9 bytes, which ends
        // it inside the axis block.
        old.resize(old.size() - c.cut);
        write_bytes(path, old);
        EXPECT_EQ(convert(), -1);
        EXPECT_EQ(read_bytes(path), old);
        EXPECT_FALSE(kz::file_exists(path + ".tt"));
    }
    // A file shorter than the magic is refused like a damaged one, while a missing file gives 0.
    write_bytes(path, Bytes{'M', 'E', 'S'});
    EXPECT_EQ(convert(), -1);
    std::remove(path.c_str());
    EXPECT_EQ(convert(), 0);
    // A path of 604 characters is refused with -1, not reported as a missing file.
    EXPECT_EQ(KZfiles_convert_mesh((std::string(600, 'a') + ".sys").c_str()), -1);
}

}  // namespace
