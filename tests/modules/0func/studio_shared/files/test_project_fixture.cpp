// The synthetic project: every file is written and every record reader of the library accepts it.
#include <gtest/gtest.h>

#include "forms/KZforms_geom.h"
#include "project_fixture/project_fixture.h"
#include "test_util.h"

namespace {

// Two passes write a synthetic project and read each of its files back through the matching record
// reader, comparing a few values with the description that write_project left in p. The first pass
// switches all the listed options on and the second switches them all off, so the readers also
// meet files whose optional parts are empty.
TEST(ProjectFixture, EveryFileReadsBackThroughTheRecordReaders) {
    for (bool variant : {false, true}) {
        // A directory per pass, so a file left by the first pass cannot stand in for one that the
        // second failed to write.
        kz_test::TempDir dir;
        kz_fixture::Options o;
        o.shells = o.gaps = o.contacts = o.trusses = o.imports = o.crop = o.signed_ct = !variant;
        kz_fixture::Project p;
        ASSERT_TRUE(kz_fixture::write_project(p, dir.file("prj"), o));
        PRJform_geom g{};
        ASSERT_EQ(KZforms_read_geom(p.path(".geom").c_str(), 2, &g), 1);
        EXPECT_EQ(g.nnodes, p.geom.a_nnodes);
        EXPECT_EQ(g.ngaps[2], p.geom.ngaps[2]);
        KZforms_free_geom(&g);
        PRJform_prop prop{};
        ASSERT_EQ(KZforms_read_prop(p.path(".prop").c_str(), &prop), 1);
        EXPECT_EQ(prop.ntrussgrp, p.prop.ntrussgrp);
        KZforms_free_prop(&prop);
        // The limits come from the same .prop file as the element properties, through a second
        // reader with its own record and its own free call.
        PRJform_proplimit lim{};
        ASSERT_EQ(KZforms_read_proplimit(p.path(".prop").c_str(), &lim), 1);
        KZforms_free_proplimit(&lim);
        PRJform_ctm ct{};
        ASSERT_EQ(KZforms_read_ctm(p.path(".ctm").c_str(), &ct), 1);
        // The comparison is in bytes: a voxel is a 16-bit integer, hence twice the element count.
        EXPECT_EQ(std::memcmp(ct.volume, p.ctm.volume.data(), 2 * p.ctm.volume.size()), 0);
        KZforms_free_ctm(&ct);
        PRJform_roi roi{};
        ASSERT_EQ(KZforms_read_roi(p.path(".roi").c_str(), &roi), 1);
        KZforms_free_roi(&roi);
        PRJform_phan ph{};
        ASSERT_EQ(KZforms_read_phan(p.path(".phan").c_str(), &ph), 1);
        KZforms_free_phan(&ph);
        PRJform_mesh m{};
        ASSERT_EQ(KZforms_read_mesh(p.path(".mesh").c_str(), &m), 1);
        KZforms_free_mesh(&m);
        PRJform_forc f{};
        ASSERT_EQ(KZforms_read_forc(p.path(".forc").c_str(), &f), 1);
        KZforms_free_forc(&f);
        PRJform_cond c{};
        ASSERT_EQ(KZforms_read_cond(p.path(".cond").c_str(), &c), 1);
        KZforms_free_cond(&c);
        PRJform_set s{};
        ASSERT_EQ(KZforms_read_set(p.path(".set").c_str(), &s), 1);
        PRJform_sys sys{};
        ASSERT_EQ(KZforms_read_system(p.path(".sys").c_str(), &sys), 1);
        EXPECT_EQ(sys.flags[fs_geom_idx], 2);
    }
}

}  // namespace
