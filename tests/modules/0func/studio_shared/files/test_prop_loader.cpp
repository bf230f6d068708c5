// Property file into the model field's cell data and into the material property group.
#include <cstring>
#include <fstream>
#include <iterator>

#include "files/KZfiles.h"
#include "fld.h"
#include "modules/loader_fixture.h"
#include "project_fixture/project_fixture.h"

namespace {

using kz_test::Bytes;
using kz_test::read_bytes;
using kz_test::write_bytes;

// Tests two readers of one property file. KZfiles_read_prop puts element values into the cell data
// of the model field and needs the model loaded first, along with the counts in info;
// KZfiles_read_prop_param fills the material group and needs neither. make writes the project,
// model loads its geometry, and the expected values come from p.prop.
class PropLoad : public LoaderTest {
protected:
    void make(const kz_fixture::Options& o = {}) {
        ASSERT_TRUE(kz_fixture::write_project(p, dir.file("prj"), o));
        prop = p.path(".prop");
    }
    // The model read as the property readers find it.
    void model(KgeomAfterInfo info) {
        // KgeomAfterInfo is an array type, so the parameter is a pointer to the caller's array and
        // the counts written here reach the test.
        ASSERT_EQ(KZfiles_read_geom_after(p.path(".geom").c_str(), 1, obj("model"), obj("geom_after"), info), 1);
    }
    // A copy of one component of a cell set, empty if the set or the component cannot be read. An
    // empty result therefore also fails the comparison with expected values. The label is fetched
    // only if asked for, and stays unchanged if that fails.
    std::vector<float> cell_data(int set, int comp, std::string* label = nullptr) {
        OMobj_id cs;
        std::vector<float> out;
        if (FLDget_cell_set(obj("model"), set, &cs) != 1) return out;
        char buf[64] = {};
        if (label && FLDget_cell_data_label(cs, comp, buf, sizeof buf) == 1) *label = buf;
        int type = DTYPE_FLOAT;
        char* d = nullptr;
        xp_long n = 0;
        if (FLDget_cell_data_n(cs, comp, &type, &d, &n, OM_GET_ARRAY_RD) == 1 && d)
            out.assign(reinterpret_cast<float*>(d), reinterpret_cast<float*>(d) + n);
        // The array from the field kit has to be released by the caller; the values were copied
        // into out before this.
        ARRfree(d);
        return out;
    }
    // Tells a missing set (-1) from a set without any data (0), which the tests below rely on.
    int ncomp(int set) {
        OMobj_id cs;
        int n = -1;
        if (FLDget_cell_set(obj("model"), set, &cs) == 1) FLDget_cell_data_ncomp(cs, &n);
        return n;
    }
    kz_fixture::Project p;
    std::string prop;
};

TEST_F(PropLoad, ElementPropertiesBecomeCellData) {
    make();
    KgeomAfterInfo info;
    model(info);
    ASSERT_EQ(KZfiles_read_prop(prop.c_str(), info, obj("model")), 1);
    const char* labels[6] = {"yangu", "poisson", "rinkai", "koufuku", "kanwa", "mitsudo"};
    // The component number is also the index into the fixture's columns, so order and labels are
    // checked together. Cell set 0 holds the solids and set 1 the shells.
    for (int k = 0; k < 6; ++k) {
        std::string label;
        EXPECT_EQ(cell_data(0, k, &label), p.prop.so[k]) << k;
        EXPECT_EQ(label, labels[k]);
        EXPECT_EQ(cell_data(1, k), p.prop.sh[k]) << k;
    }
    // a model record of another size changes nothing
    info[10] -= 1;
    ASSERT_EQ(KZfiles_read_geom_after(p.path(".geom").c_str(), 1, obj("model"), obj("geom_after"), info), 1);
    // Lowered after the reload, so info now has one solid fewer than the property file while the
    // model itself is intact.
    info[10] -= 1;
    EXPECT_EQ(KZfiles_read_prop(prop.c_str(), info, obj("model")), -1);
    // The reload left the solid set without components and the refused file must not have added
    // any, so the count is 0 and not the 6 of the first load.
    EXPECT_EQ(ncomp(0), 0);
    // A missing file gives 0 even with counts that do not fit; -1 is kept for a file that exists
    // but is refused.
    EXPECT_EQ(KZfiles_read_prop(dir.file("none.prop").c_str(), info, obj("model")), 0);
}

TEST_F(PropLoad, NoShellsLeavesTheShellSetAlone) {
    kz_fixture::Options o;
    o.shells = false;
    make(o);
    KgeomAfterInfo info;
    model(info);
    ASSERT_EQ(KZfiles_read_prop(prop.c_str(), info, obj("model")), 1);
    // The last of the six components is enough to show that all the solid columns were read.
    EXPECT_EQ(cell_data(0, 5), p.prop.so[5]);
    EXPECT_EQ(ncomp(1), -1);  // no shell set at all
}

TEST_F(PropLoad, MaterialGroupsFillTheGroup) {
    make();
    OMobj_id g = obj("prop");
    ASSERT_EQ(KZfiles_read_prop_param(prop.c_str(), g), 1) << messages();
    const PRJform_proplimit& L = p.prop.lim;
    for (int e = 0; e < 10; ++e) {
        const std::string at = "prop.bones[" + std::to_string(e) + "]";
        OMobj_id b = obj(at.c_str());
        const auto& B = L.bones;
        // Pairs each item name of the group with the value of entry e in the file record. The
        // group has one object per entry where the record has one array per field, so a loader
        // that mixes up the two indexes fails here. A new material field needs a row here or in
        // the integer list below.
        const std::pair<const char*, double> reals[] = {
            {"k_young", B.k_young[e]}, {"k_poisson", B.k_poisson[e]}, {"k_stress", B.k_stress[e]},
            {"k_yield", B.k_yield[e]}, {"k_relax", B.k_relax[e]}, {"k_density", B.k_density[e]},
            {"dens_a", B.dens_a[e]}, {"dens_b", B.dens_b[e]}, {"dens_val1", B.dens_val1[e]},
            {"dens_val2", B.dens_val2[e]}, {"yong_val1", B.yong_val1[e]}, {"yong_val2", B.yong_val2[e]},
            {"f_ten_rel", B.f_ten_rel[e]}, {"f_com_rel", B.f_com_rel[e]}, {"f_brstrain", B.f_brstrain[e]},
            {"f_mass1", B.f_mass1[e]}, {"f_mass2", B.f_mass2[e]}, {"sh_thick", B.sh_thick[e]},
            {"sh_cortex", B.sh_cortex[e]}, {"sh_cortex_dens", B.sh_cortex_dens[e]}, {"sh_young", B.sh_young[e]},
            {"sh_poisson", B.sh_poisson[e]}, {"sh_stress", B.sh_stress[e]}, {"sh_yield", B.sh_yield[e]},
            {"sh_relax", B.sh_relax[e]}, {"sh_density", B.sh_density[e]}, {"sh_dens_val1", B.sh_dens_val1[e]},
            {"sh_dens_val2", B.sh_dens_val2[e]}, {"sh_yong_val1", B.sh_yong_val1[e]},
            {"sh_yong_val2", B.sh_yong_val2[e]}, {"sh_ten_rel", B.sh_ten_rel[e]}, {"sh_com_rel", B.sh_com_rel[e]},
            {"sh_brstrain", B.sh_brstrain[e]}, {"sh_mass1", B.sh_mass1[e]}, {"sh_mass2", B.sh_mass2[e]}};
        for (auto& [name, v] : reals) EXPECT_EQ(getr(b, name), v) << at << " " << name;
        // All but f_ctpos have a field of their own in the record. That one is derived: 1 when the
        // reference part in f_refimp is zero or higher, otherwise 0.
        const std::pair<const char*, int> ints[] = {
            {"proptype", B.proptype[e]}, {"f_young", B.f_young[e]}, {"f_poisson", B.f_poisson[e]},
            {"f_stress", B.f_stress[e]}, {"f_yield", B.f_yield[e]}, {"f_relax", B.f_relax[e]},
            {"f_density", B.f_density[e]}, {"dens_lim1", B.dens_lim1[e]}, {"dens_lim2", B.dens_lim2[e]},
            {"yong_lim1", B.yong_lim1[e]}, {"yong_lim2", B.yong_lim2[e]}, {"f_yieldlim", B.f_yieldlim[e]},
            {"f_yieldfunc", B.f_yieldfunc[e]}, {"f_refimp", B.f_refimp[e]}, {"f_ctpos", B.f_refimp[e] >= 0},
            {"sh_method", B.sh_method[e]}, {"sh_dens_lim1", B.sh_dens_lim1[e]}, {"sh_dens_lim2", B.sh_dens_lim2[e]},
            {"sh_yong_lim1", B.sh_yong_lim1[e]}, {"sh_yong_lim2", B.sh_yong_lim2[e]},
            {"sh_yieldfunc", B.sh_yieldfunc[e]}, {"f_young_did", B.f_young_did[e]},
            {"f_relax_type", B.f_relax_type[e]}, {"f_stress_n", B.f_stress_n[e]}};
        for (auto& [name, v] : ints) EXPECT_EQ(geti(b, name), v) << at << " " << name;
        const auto& O = L.others;
        OMobj_id o = obj(("prop.others[" + std::to_string(e) + "]").c_str());
        EXPECT_EQ(geti(o, "mat_kinds"), O.mat_kinds[e]);
        EXPECT_EQ(geti(o, "so_yieldfunc"), O.so_yieldfunc[e]);
        EXPECT_EQ(geti(o, "sh_method"), O.sh_method[e]);
        EXPECT_EQ(geti(o, "sh_yieldfunc"), O.sh_yieldfunc[e]);
        const std::pair<const char*, double> oreals[] = {
            {"so_young", O.so_young[e]}, {"so_poisson", O.so_poisson[e]}, {"so_stress", O.so_stress[e]},
            {"so_yield", O.so_yield[e]}, {"so_relax", O.so_relax[e]}, {"so_density", O.so_density[e]},
            {"so_ten_rel", O.so_ten_rel[e]}, {"so_com_rel", O.so_com_rel[e]}, {"so_brstrain", O.so_brstrain[e]},
            {"so_mass1", O.so_mass1[e]}, {"so_mass2", O.so_mass2[e]}, {"sh_thick", O.sh_thick[e]},
            {"sh_young", O.sh_young[e]}, {"sh_poisson", O.sh_poisson[e]}, {"sh_stress", O.sh_stress[e]},
            {"sh_yield", O.sh_yield[e]}, {"sh_relax", O.sh_relax[e]}, {"sh_density", O.sh_density[e]},
            {"sh_ten_rel", O.sh_ten_rel[e]}, {"sh_com_rel", O.sh_com_rel[e]}, {"sh_brstrain", O.sh_brstrain[e]},
            {"sh_mass1", O.sh_mass1[e]}, {"sh_mass2", O.sh_mass2[e]}};
        for (auto& [name, v] : oreals) EXPECT_EQ(getr(o, name), v) << e << " " << name;
        const auto& U = L.rubber;
        OMobj_id u = obj(("prop.rubber[" + std::to_string(e) + "]").c_str());
        EXPECT_EQ(geti(u, "rubb_kinds"), U.rubb_kinds[e]);
        EXPECT_EQ(getr(u, "rubb_c1"), U.rubb_c1[e]);
        EXPECT_EQ(getr(u, "rubb_mass2"), U.rubb_mass2[e]);
    }
    // reference part -1 gives f_ctpos 0, 0 gives 1
    EXPECT_EQ(geti(obj("prop.bones[1]"), "f_ctpos"), 0);
    EXPECT_EQ(geti(obj("prop.bones[2]"), "f_ctpos"), 1);
    // law tables: type 2 with 2 rows holds 10 values, type 1 with 3 rows 6, type 0 with 1 row 2
    auto rows = [&](const char* at, const char* item, int n) {
        std::vector<double> v = values(obj(at), item);
        // The item may be longer than the rows in use, so only the first n values are compared.
        // The minimum keeps resize from padding a short array with zeros, which could hide missing
        // values.
        v.resize(std::min<size_t>(v.size(), n));
        return v;
    };
    EXPECT_EQ(rows("prop.bones[0]", "f_young_pnt", 10), std::vector<double>(L.bones.f_young_pnt[0], L.bones.f_young_pnt[0] + 10));
    EXPECT_EQ(rows("prop.bones[0]", "f_poisson_pnt", 6), std::vector<double>(L.bones.f_poisson_pnt[0], L.bones.f_poisson_pnt[0] + 6));
    EXPECT_EQ(rows("prop.bones[1]", "f_stress_pnt", 2), std::vector<double>(L.bones.f_stress_pnt[1], L.bones.f_stress_pnt[1] + 2));
    // special elements: gaps field by field (friction and speed as float32), contacts, trusses
    EXPECT_EQ(geti(g, "gap_ngrp"), 2);
    EXPECT_EQ(geti(g, "touch_ngrp"), 2);
    EXPECT_EQ(geti(g, "truss_ngrp"), 2);
    for (int i = 0; i < 2; ++i) {
        const PRJform_gapgroup& x = p.prop.gapgroups[i];
        OMobj_id e = obj(("prop.gaps[" + std::to_string(i) + "]").c_str());
        EXPECT_EQ(geti(e, "gap_lencalc"), x.gap_lencalc);
        EXPECT_EQ(getr(e, "gap_minleng"), x.gap_minleng);
        EXPECT_EQ(getr(e, "gap_fixleng"), x.gap_fixleng);
        EXPECT_EQ(getr(e, "gap_select_l"), x.gap_select_l);
        EXPECT_EQ(getr(e, "gap_param_l"), x.gap_param_l);
        EXPECT_EQ(getr(e, "gap_coeff"), x.gap_coeff);
        // Widening a float32 to double is exact, so equality holds as long as the loader does not
        // round the value a second time.
        EXPECT_EQ(getr(e, "gap_fric"), x.gap_fric);
        EXPECT_EQ(getr(e, "gap_speed"), x.gap_speed);
        OMobj_id t = obj(("prop.touchs[" + std::to_string(i) + "]").c_str());
        EXPECT_EQ(getr(t, "touch_fric"), p.prop.touch_fric[i]);
        EXPECT_EQ(getr(t, "touch_speed"), p.prop.touch_speed[i]);
        const std::string tr = "prop.trusses[" + std::to_string(i) + "].tension";
        EXPECT_EQ(geti(obj(tr.c_str()), "id"), p.prop.truss_ids[i]);
        EXPECT_EQ(gets(obj(tr.c_str()), "name"), p.prop.truss_names[i]);
        EXPECT_EQ(getr(obj(tr.c_str()), "mag"), p.prop.truss_mags[i]);
        // The table must have been sized to the rows of this truss; the next check reads its
        // second row, so the fixture needs at least two rows per truss.
        EXPECT_EQ(kz::vacs::item_size(obj(tr.c_str()), "table"), static_cast<int64_t>(p.prop.truss_rows[i].size()));
        EXPECT_EQ(getr(obj((tr + ".table[1]").c_str()), "tension"), p.prop.truss_rows[i][1].tension);
    }
}

TEST_F(PropLoad, RefusedAndShortFiles) {
    make();
    const Bytes whole = read_bytes(prop);
    const std::string bad = dir.file("bad.prop");
    KgeomAfterInfo info;
    model(info);
    // another magic
    Bytes b = whole;
    // PRP100 is a real older layout, but the loaders read only the current one; such a file must
    // go through the conversion first.
    std::memcpy(b.data(), "PRP100", 6);
    write_bytes(bad, b);
    EXPECT_EQ(KZfiles_read_prop(bad.c_str(), info, obj("model")), -1);
    EXPECT_EQ(KZfiles_read_prop_param(bad.c_str(), obj("prop")), -1);
    // the part ends after the rubber entries: those stay stored
    const size_t ngrp_at = whole.size() - 2 * 48 - 4;
    // The file ends with the gap group count (4 bytes) and two groups of 48 bytes. Cutting at
    // ngrp_at removes the count as well, so the reader fails right behind the last rubber entry.
    write_bytes(bad, Bytes(whole.begin(), whole.begin() + ngrp_at));
    EXPECT_EQ(KZfiles_read_prop_param(bad.c_str(), obj("prop")), -1);
    // Reading is not undone on failure: the result is -1, yet the entries read before the end are
    // in the group.
    EXPECT_EQ(geti(obj("prop.rubber[9]"), "rubb_kinds"), p.prop.lim.rubber.rubb_kinds[9]);
    // a gap count beyond the file, a truss count beyond the file: refused before anything is sized by them
    ASSERT_EQ(KZfiles_read_prop_param(prop.c_str(), obj("prop")), 1);
    b = whole;
    const int32_t huge = 1 << 28;
    // Only the count changes, the two groups behind it stay. The value is positive, so it can be
    // caught only by comparing it with the bytes that are left.
    std::memcpy(b.data() + ngrp_at, &huge, 4);
    write_bytes(bad, b);
    EXPECT_EQ(KZfiles_read_prop_param(bad.c_str(), obj("prop")), -1);
    // Still the count of the good file loaded just before, so the refused count never reached the
    // group.
    EXPECT_EQ(geti(obj("prop"), "gap_ngrp"), 2);
    b = whole;
    // Offset 32 is the last of the seven header counts, the trusses: 8 bytes of magic and six
    // counts of 4 bytes come before it.
    std::memcpy(b.data() + 8 + 6 * 4, &huge, 4);
    write_bytes(bad, b);
    EXPECT_EQ(KZfiles_read_prop_param(bad.c_str(), obj("prop")), -1);
    // cut short anywhere: never 1, never a crash
    for (size_t n = 0; n < whole.size(); n += n < 300 ? 1 : 17) {
        write_bytes(bad, Bytes(whole.begin(), whole.begin() + n));
        // The last material groups sit at the very end of the file, so every shortened copy lacks
        // something this reader needs. Length 0 is included.
        EXPECT_NE(KZfiles_read_prop_param(bad.c_str(), obj("prop")), 1) << n;
        // Element values need less of the file: 36 bytes of header, 25 per solid (one flag byte
        // and six floats) and 28 per shell (seven floats). From exactly that length on the element
        // reader succeeds, whatever is missing behind it.
        const size_t elements = 36 + 25 * p.prop.nsolid + 28 * p.prop.nshell;
        EXPECT_EQ(KZfiles_read_prop(bad.c_str(), info, obj("model")), n >= elements ? 1 : -1) << n;
    }
}

TEST_F(PropLoad, NoGapGroupsWithContactsAndTrusses) {
    kz_fixture::Options o;
    o.gaps = false;
    make(o);
    ASSERT_EQ(KZfiles_read_prop_param(prop.c_str(), obj("prop")), 1);
    // A count of zero must be written as such, and it must not keep the contact and truss groups
    // from being loaded.
    EXPECT_EQ(geti(obj("prop"), "gap_ngrp"), 0);
    EXPECT_EQ(geti(obj("prop"), "touch_ngrp"), 2);
    EXPECT_EQ(geti(obj("prop"), "truss_ngrp"), 2);
}

}  // namespace
