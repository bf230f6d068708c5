// phan_control, page 1: the rods. Known phantom models (types 1 and 2) take their rods, densities and
// measuring radius from the model and are located automatically in every slice entry; the rods of a
// user-defined phantom (type 0) are picked by hand, given densities and measured again on request.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "calc/KZcalc_unit.h"
#include "forms/KZforms_ctm.h"
#include "futil/KZfutil.h"
#include "imgs/KZimgs.h"
#include "fld.h"
#include "manipul/ctstat/KZctstat.h"
#include "manipul/phn_ctl/KZlocate_phantom.h"
#include "manipul/phn_ctl/phn_ctl.h"
#include "misc/KZmisc.h"
#include "misc/KZpaths.h"
#include "vacs/KZvacs.h"

using kz::ctstat::sub;
using namespace kz::phan;

namespace {

constexpr const char* kModule = "phan_control";
constexpr int kMgCm3 = 7;
// A match below this score is treated as not located, even when the locator itself reports
// success.
constexpr double kMinScore = 0.7;

// The rods of the known models: count, densities in mg/cm3 in the locator's rod order, circle across in mm.
struct Kind {
    int nrod;
    // Has room for the largest rod count. Places past nrod hold 0, so m20set can copy all five for
    // either model.
    double dens[5];
    double across;
};
// Indexed by phantom type. Row 0 stands for the user-defined phantom and keeps the index aligned;
// model_radius and m20set read rows 1 and 2.
const Kind kKinds[3] = {{0, {0, 0, 0, 0, 0}, 0.0}, {3, {200.0, 100.0, 0.0, 0, 0}, 14.4}, {5, {200.0, 150.0, 100.0, 50.0, 0.0}, 12.0}};


// Flags, counts and the slice list, read with the reports of the failed reads.
struct List {
    int type = 0;
    int flags[3] = {0, 0, 0};
    int nslice = 0;
    int nrod = 0;
    std::vector<int> slices;
    // Yields 0 unless both counts are positive, so a comparison with it also refuses an empty
    // list.
    int points() const { return nslice > 0 && nrod > 0 ? nslice * nrod : 0; }
};

bool read_flags(OMobj_id group, List& l) {
    if (KZvacs_get_phaninf_setting(group, &l.type, l.flags) == 1) return true;
    fail("KZvacs_get_phaninf_setting");
    return false;
}
bool read_counts(OMobj_id group, List& l) {
    if (KZvacs_get_phaninf_nslice(group, &l.nslice) != 1) return fail("KZvacs_get_phaninf_nslice"), false;
    if (KZvacs_get_phaninf_nrod(group, &l.nrod) != 1) return fail("KZvacs_get_phaninf_nrod"), false;
    return true;
}
bool read_slices(OMobj_id group, List& l) {
    // Sized from nslice, so read_counts or another read of the slice count has to come first.
    l.slices.assign(static_cast<size_t>(std::max(l.nslice, 0)), -1);
    return slice_list(group, l.nslice, l.slices.data());
}
// The flags, counts and slices of a user-defined phantom whose slice list is complete; `go` false when the
// step has nothing to do.
bool user_list(OMobj_id group, int select, List& l, bool& go) {
    // The return value tells of errors and go tells whether to work. A caller must test both, as
    // an incomplete list or a known model returns true with go false.
    go = false;
    if (!read_flags(group, l)) return false;
    // Leaves the counts at 0 and the slice vector empty. m250set relies on that when it checks
    // points() itself.
    if (!l.flags[0] || l.type != 0) return true;
    if (!read_counts(group, l)) return false;
    if (l.nslice < 1 || l.nrod < 1 || select < -1 || select >= l.points()) return true;
    if (!read_slices(group, l)) return false;
    // Select -1 passes the range test above, so the list is loaded although go stays false.
    // m250set uses this to work on the whole list.
    go = select >= 0;
    return true;
}

// The order matters: setgraph reads the completion flags and fits only when the first two are set,
// so they have to be brought up to date before it runs.
int flag_and_fit(OMobj_id group) {
    if (KZfunc_phan_control_setflag(group) != 1) return fail("KZfunc_phan_control_setflag");
    if (KZfunc_phan_control_setgraph(group) != 1) return fail("KZfunc_phan_control_setgraph");
    return 1;
}

// One whole slice of the project's CT volume, freed when it goes.
struct Slice {
    PRJform_ctm head{};
    int16_t* v = nullptr;
    // The object owns the voxels and the header's contents. It must not be copied, as both copies
    // would free the same memory; the steps here make a new one for each slice they read.
    ~Slice() {
        std::free(v);
        KZforms_free_ctm(&head);
    }
    // Succeeds only with a voxel pointer in hand, so at and mean may use v without a check. The
    // failure is reported here and callers just return.
    bool read(const char* path, int slice) {
        char ctm[KZ_PATH_LEN];
        if (KZfutil_get_filname(path, ".ctm", ctm) == 1 && KZforms_read_ctm_zslice(ctm, 1, slice, &head, &v) == 1 && v)
            return true;
        fail("KZforms_read_ctm_zslice");
        return false;
    }
    int cols() const { return head.dims[0]; }
    int rows() const { return head.dims[1]; }
    int at(int x, int y) const {
        // Rows follow one another, so the offset is y * cols + x, calculated in 64 bits. There is
        // no bounds check: x and y must lie within the slice.
        const int16_t raw = v[static_cast<int64_t>(y) * cols() + x];
        // The voxels are held as signed 16-bit values whatever the header says. For unsigned data
        // a stored -1 is read as 65535.
        return head.signed_ ? raw : static_cast<uint16_t>(raw);
    }
    // The mean over the disc of the radius around (x, y) within the slice, the centre counted twice.
    double mean(int x, int y, int radius) const {
        // Starting from the centre keeps n at 1 or more, so the division cannot be by 0. A radius
        // of 1 away from the border adds the centre and its four neighbours to the start, so n is
        // 6.
        int64_t sum = at(x, y), n = 1;
        // A negative radius measures the same disc as its positive value, and the square is taken
        // in 64 bits so it cannot overflow.
        const int64_t r = std::abs(radius), r2 = int64_t{radius} * radius;
        // The bounds are cut to the slice. A disc over the border is averaged over the pixels it
        // has, with n counting just those.
        for (int64_t k = std::max<int64_t>(0, y - r); k <= std::min<int64_t>(rows() - 1, y + r); ++k)
            for (int64_t j = std::max<int64_t>(0, x - r); j <= std::min<int64_t>(cols() - 1, x + r); ++j)
                if ((j - x) * (j - x) + (k - y) * (k - y) <= r2) {
                    sum += at(static_cast<int>(j), static_cast<int>(k));
                    ++n;
                }
        return static_cast<double>(sum) / static_cast<double>(n);
    }
};

// The mean around a set point on its entry's slice (0.0 for a point without rod).
bool remeasure(const char* path, int slice, const Point& p, int radius, double& mean) {
    mean = 0.0;
    // Returns before the slice is read, so a point without rod costs no file access and needs no
    // valid slice index.
    if (!p.setrod) return true;
    Slice s;
    if (!s.read(path, slice)) return false;
    // Holds the stored centre inside the slice just read, as at does not check its arguments.
    const int x = std::clamp(p.coord[0], 0, s.cols() - 1), y = std::clamp(p.coord[1], 0, s.rows() - 1);
    mean = s.mean(x, y, radius);
    return true;
}

// A null dens fills the array with zeros, which m210set uses when the rod count changes. Callers
// that change the count store it in the group before they come here.
bool write_rods(OMobj_id group, int nrod, const double* dens) {
    if (nrod < 1) return true;
    double* r = nullptr;
    if (KZvacs_setp_phaninf_rodarr(group, &r) != 1 || !r) {
        KZvacs_free_array(r);
        fail("KZvacs_setp_phaninf_rodarr");
        return false;
    }
    for (int i = 0; i < nrod; ++i) r[i] = dens ? dens[i] : 0.0;
    KZvacs_free_array(r);
    return true;
}

// The caller provides room for nrod values. A count below 1 leaves dens untouched and is a
// success, so an empty vector may be passed.
bool read_rods(OMobj_id group, int nrod, double* dens) {
    if (nrod < 1) return true;
    double* r = nullptr;
    if (KZvacs_getp_phaninf_rodarr(group, &r) != 1 || !r) {
        KZvacs_free_array(r);
        fail("KZvacs_getp_phaninf_rodarr");
        return false;
    }
    std::copy(r, r + nrod, dens);
    KZvacs_free_array(r);
    return true;
}

// The search window: the box of the region's non-zero pixels. 1 found, 0 none, -1 after a report.
int roi_window(OMobj_id in_roi, int* xr, int* yr) {
    int* dims = nullptr;
    int ndim = 0;
    if (FLDget_dims(in_roi, &dims, &ndim) != OM_STAT_SUCCESS || !dims || ndim < 2) {
        if (dims) ARRfree_f(dims, __FILE__, __LINE__);
        return fail("FLDget_dims");
    }
    const int cols = dims[0], rows = dims[1];
    // The two sizes are copied out first, so the array can go before the checks that may return.
    ARRfree_f(dims, __FILE__, __LINE__);
    int veclen = 0, type = 0, size = 0;
    if (FLDget_node_data_veclen(in_roi, 0, &veclen) != OM_STAT_SUCCESS) return fail("FLDget_node_data_veclen");
    if (veclen != 1) return fail("node_data is not scalar.");
    if (FLDget_node_data_type(in_roi, 0, &type) != OM_STAT_SUCCESS) return fail("FLDget_node_data_type");
    if (type != DTYPE_BYTE) return fail("node_data_type is not BYTE.");
    char* data = nullptr;
    if (FLDget_node_data(in_roi, 0, &type, &data, &size, OM_GET_ARRAY_RD) != OM_STAT_SUCCESS || !data) {
        if (data) ARRfree_f(data, __FILE__, __LINE__);
        return fail("FLDget_node_data");
    }
    // The box starts inverted, with the lower bounds at the far edge and the upper ones at 0. The
    // first non-zero pixel closes it from both sides.
    xr[0] = cols - 1, xr[1] = 0, yr[0] = rows - 1, yr[1] = 0;
    // The smaller of the data size and the field's pixel count, so a mismatch between them cannot
    // lead the loop past the data.
    const int64_t n = std::min<int64_t>(size, int64_t{cols} * rows);
    for (int64_t i = 0; i < n; ++i) {
        if (!data[i]) continue;
        // Column and row from the running index: with 512 columns, index 1030 is column 6 of row
        // 2.
        const int x = static_cast<int>(i % cols), y = static_cast<int>(i / cols);
        xr[0] = std::min(xr[0], x), xr[1] = std::max(xr[1], x);
        yr[0] = std::min(yr[0], y), yr[1] = std::max(yr[1], y);
    }
    ARRfree_f(data, __FILE__, __LINE__);
    // An empty region leaves the box inverted and gives 0. The strict comparison also refuses a
    // region one pixel wide or high.
    return xr[0] < xr[1] && yr[0] < yr[1] ? 1 : 0;
}

}  // namespace

// Two truncations in turn: 14.4 mm on pixels of 0.49 mm is 29.4, cut to 29, and halved to 14. The
// negated comparison also catches a pixel size that is not a number.
int kz::phan::model_radius(int type, double dij) {
    if ((type != 1 && type != 2) || !(dij > 0)) return 0;
    return static_cast<int>(kKinds[type].across / dij) / 2;
}

// Fills the panel for the chosen phantom type, and rewrites the group only when the type differs
// from the stored one.
int KZfunc_phan_control_m20set(OMobj_id group, OMobj_id info) {
    const KZmodule_params in(info, kModule);
    double dij = 0;
    int want = 0, radius = 0;
    if (!in.get("ctm_dij", dij) || !in.get("p2_phantype", want) || !in.get("p2_pixel", radius)) return -1;
    List l;
    if (!read_flags(group, l)) return -1;
    if (!l.flags[0]) return 1;
    if (!read_counts(group, l)) return -1;
    int nrod = l.nrod;
    double dens[5] = {0, 0, 0, 0, 0};
    if (want == 1 || want == 2) {
        const Kind& k = kKinds[want];
        nrod = k.nrod;
        std::copy(k.dens, k.dens + 5, dens);
        // The model's own radius replaces the one from the panel, because the circle size follows
        // from the rods and the pixel size.
        radius = model_radius(want, dij);
    } else {
        std::vector<double> rods(static_cast<size_t>(std::max(nrod, 0)));
        if (!read_rods(group, nrod, rods.data())) return -1;
        // The group's rods are carried over, so changing from a known model to type 0 starts with
        // that model's count and densities.
        std::copy(rods.begin(), rods.begin() + std::min(nrod, kPhanMaxRod), dens);
        // When points exist, the radius stored with point 0 replaces the panel's value; with an
        // empty list the panel's value stays.
        if (l.nslice > 0 && !current_radius(group, l.nslice, nrod, radius, radius)) return -1;
    }
    if (!in.set("p2_nrod", nrod) || !in.set("p2_pixel", radius) || !in.set("p2_value", 0.0)) return -1;
    const char* names[5] = {"p2_value1", "p2_value2", "p2_value3", "p2_value4", "p2_value5"};
    for (int i = 0; i < 5; ++i)
        if (!in.set(names[i], dens[i])) return -1;
    // With the type unchanged the panel has been refreshed and the measured points are left alone.
    if (want == l.type) return 1;
    // The slice list remains valid for another phantom, so its flag is kept. Rods and acceptance
    // have to be done again.
    const int flags[3] = {l.flags[0], 0, 0};
    if (KZvacs_set_phaninf_setting(group, want, flags) != 1) return fail("KZvacs_set_phaninf_setting");
    if (KZvacs_set_phaninf_nrod(group, nrod) != 1) return fail("KZvacs_set_phaninf_nrod");
    if (!write_rods(group, std::min(nrod, kPhanMaxRod), dens)) return -1;
    // Covers the list as counted with the new nrod, since both the number of points and their
    // order depend on it.
    return reset_points(group, 0, std::max(l.nslice, 0) * std::max(nrod, 0), radius) ? 1 : -1;
}

int KZfunc_phan_control_m200set(OMobj_id in_roi, const char* path, int selected, OMobj_id group, OMobj_id info) {
    char ctm[KZ_PATH_LEN];
    if (!path || !*path || KZfutil_get_filname(path, ".ctm", ctm) != 1) return 1;
    PRJform_ctm head{};
    int32_t len = 0;
    const int read = KZforms_read_ctm_head(ctm, &head, &len);
    // Copied before the header is freed. After a failed read they are not used, because the step
    // returns below.
    const int cols = head.dims[0], rows = head.dims[1];
    KZforms_free_ctm(&head);
    if (read != 1) return 1;
    List l;
    if (!read_flags(group, l)) return -1;
    if (!l.flags[0] || l.type == 0) return 1;
    // The counts are read and tested one at a time, so a list without entries ends the step before
    // the rods and slices are read.
    if (KZvacs_get_phaninf_nslice(group, &l.nslice) != 1) return fail("KZvacs_get_phaninf_nslice");
    if (l.nslice < 1 || l.nslice <= selected) return 1;
    if (KZvacs_get_phaninf_nrod(group, &l.nrod) != 1) return fail("KZvacs_get_phaninf_nrod");
    if (l.nrod < 1) return 1;
    if (!read_slices(group, l)) return -1;
    std::vector<char> done(static_cast<size_t>(l.nslice), 0);
    for (int s = 0; s < l.nslice; ++s) {
        Point p;
        if (!get_point(group, s * l.nrod, p)) return -1;
        // An entry counts as done when its first rod is set. The selected entry is searched again
        // even then, which lets the user repeat a location; entries without rods are searched too.
        done[s] = p.setrod == 1 && s != selected;
    }
    int xr[2], yr[2];
    const int found = roi_window(in_roi, xr, yr);
    if (found != 1) return found < 0 ? -1 : 1;
    // a region beyond the slice is searched where it covers the slice
    xr[0] = std::max(xr[0], 0), xr[1] = std::min(xr[1], cols - 1);
    yr[0] = std::max(yr[0], 0), yr[1] = std::min(yr[1], rows - 1);
    int radius = 0;
    if (!KZmodule_params(info, kModule).get("p2_pixel", radius)) return -1;
    const std::string folder = kz::kit_folder(0) + "/icon/phn/";
    // The template is tried once before the loop, so a missing picture gives one report here and
    // not a failed match for each entry.
    if (cv::imread(template_path(l.type, folder), cv::IMREAD_GRAYSCALE).empty()) return fail("KZlocate_phantom");

    for (int s = 0; s < l.nslice; ++s) {
        if (done[s]) continue;
        // Taken anew for each entry, as the window moves to where the phantom was last found.
        // After an entry that was not located it stays as it was.
        const int w = xr[1] - xr[0] + 1, h = yr[1] - yr[0] + 1;
        if (w < 1 || h < 1) continue;
        std::vector<float> image;
        try {
            image.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0.0f);
        } catch (const std::bad_alloc&) {
            return fail("memory allocation failure!");
        }
        Slice slice;
        if (!slice.read(path, l.slices[s])) return -1;
        // Columns and rows relative to the window. The first places hold the rod centres in the
        // order of the densities; places 5 to 8 give the phantom's extent further down.
        int ocol[10] = {0}, orow[10] = {0};
        double score = 0.0;
        const int dims[2] = {slice.cols(), slice.rows()};
        const int located = KZlocate_phantom(dims, slice.head.signed_, slice.v, xr, yr, ocol, orow, slice.head.dij[0],
                                             slice.head.mmxval, l.type, folder.c_str(), &score);
        if (located != 0 || score < kMinScore) {
            // the entry keeps its points; the user learns which entry to set by hand
            char text[200];
            std::snprintf(text, sizeof text,
                          KZlang_text("the phantom was not located in slice entry %d (slice %d): best match %.2f, "
                                      "below %.2f",
                                      "スライス項目 %d（スライス %d）でファントムを検出できませんでした: 一致度 %.2f（%.2f 未満）"),
                          s + 1, l.slices[s] + 1, score, kMinScore);
            KZmodule_error(kModule, text);
            continue;
        }
        const KimgDims sd{slice.cols(), slice.rows(), 1};
        // The image holds just the window, w by h, so positions from the locator index it
        // directly.
        KZimgs_image_s2float_crop(sd, slice.head.signed_, xr, yr, slice.v, image.data());
        for (int r = 0; r < l.nrod && r < kPhanMaxRod; ++r) {
            Point p;
            double mean = 0.0;
            // The centre is held inside the window, because the mean is taken from the cropped
            // image and not from the slice.
            const int cx = std::clamp(ocol[r], 0, w - 1), cy = std::clamp(orow[r], 0, h - 1);
            KZimgs_image_circleval(KimgDims{w, h, 1}, image.data(), cx, cy, radius, &mean);
            p.setrod = 1;
            // The window's corner is added to return to slice coordinates: column 35 in a window
            // starting at 120 is stored as 155.
            p.coord[0] = std::clamp(ocol[r] + xr[0], 0, slice.cols() - 1);
            p.coord[1] = std::clamp(orow[r] + yr[0], 0, slice.rows() - 1);
            p.pixel = radius;
            p.average = mean;
            p.gused = 1;
            if (!put_point(group, s * l.nrod + r, p)) return -1;
        }
        // the next entry is searched around the phantom found here
        int c0 = w, c1 = 0, r0 = h, r1 = 0;
        // Takes the smallest and largest of the four places, so their order does not matter.
        for (int i = 5; i < 9; ++i) {
            c0 = std::min(c0, ocol[i]), c1 = std::max(c1, ocol[i]);
            r0 = std::min(r0, orow[i]), r1 = std::max(r1, orow[i]);
        }
        // The old corner is kept because xr[0] and yr[0] are overwritten before the upper bounds
        // are calculated from it.
        const int x0 = xr[0], y0 = yr[0];
        // With x0 = 100, c0 = 20, c1 = 80 and a radius of 12 the next window runs from column 96
        // to 204. It may reach beyond the old window, which lets it follow a phantom that shifts
        // between slices, but not beyond the slice.
        xr[0] = std::max(x0 + c0 - 2 * radius, 0), xr[1] = std::min(x0 + c1 + 2 * radius, slice.cols() - 1);
        yr[0] = std::max(y0 + r0 - 2 * radius, 0), yr[1] = std::min(y0 + r1 + 2 * radius, slice.rows() - 1);
        // Runs after each located entry, so the flags and the line match the points stored so far
        // if a later entry ends the step.
        if (flag_and_fit(group) != 1) return -1;
    }
    return 1;
}

// Changes the rod count of a user-defined phantom. This discards its points and densities, because
// the point index depends on the count.
int KZfunc_phan_control_m210set(OMobj_id group, OMobj_id info) {
    const KZmodule_params in(info, kModule);
    List l;
    if (!read_flags(group, l)) return -1;
    if (!l.flags[0] || l.type != 0) return 1;
    int want = 0;
    if (!in.get("p2_nrod", want)) return -1;
    // a user-defined phantom has 1 to 5 rods
    const int held = std::clamp(want, 1, kPhanMaxRod);
    // A value out of range is corrected in the panel too, so the user sees the count in use: 8
    // becomes 5 and 0 becomes 1.
    if (held != want && !in.set("p2_nrod", held)) return -1;
    if (KZvacs_get_phaninf_nrod(group, &l.nrod) != 1) return fail("KZvacs_get_phaninf_nrod");
    // The same count leaves the measured points and densities as they are.
    if (l.nrod == held) return 1;
    // Cleared before anything else changes, so a failure further down cannot leave the rods marked
    // as complete.
    if (!clear_flags(group, true)) return -1;
    if (KZvacs_set_phaninf_nrod(group, held) != 1) return fail("KZvacs_set_phaninf_nrod");
    if (!write_rods(group, held, nullptr)) return -1;
    if (KZvacs_get_phaninf_nslice(group, &l.nslice) != 1) return fail("KZvacs_get_phaninf_nslice");
    int radius = 1;
    // Read before reset_points, which writes this radius to all points. Without points it is 1.
    if (!current_radius(group, l.nslice, held, 1, radius)) return -1;
    if (!reset_points(group, 0, std::max(l.nslice, 0) * held, radius)) return -1;
    return in.set("p2_pixel", radius) && in.set("p2_value", 0.0) ? 1 : -1;
}

// Sets one point by hand at the picked position and measures it on the slice of its own entry,
// which need not be the slice in view.
int KZfunc_phan_control_m220setsub(const char* path, int i, const int* picked, OMobj_id group, OMobj_id info) {
    List l;
    bool go = false;
    if (!path || !*path) return 1;
    if (!user_list(group, i, l, go)) return -1;
    if (!go) return 1;
    int radius = 0;
    if (!KZmodule_params(info, kModule).get("p2_pixel", radius)) return -1;
    Slice s;
    if (!s.read(path, l.slices[i / l.nrod])) return -1;
    Point p;
    p.setrod = 1;
    // A pick outside the image is moved to the nearest border pixel, and that position is stored
    // and measured.
    p.coord[0] = std::clamp(picked[0], 0, s.cols() - 1);
    p.coord[1] = std::clamp(picked[1], 0, s.rows() - 1);
    p.pixel = radius;
    p.average = s.mean(p.coord[0], p.coord[1], radius);
    p.gused = 1;
    if (!put_point(group, i, p)) return -1;
    // Each point set may complete the list, so the flags are checked and the line fitted right
    // away.
    return flag_and_fit(group);
}

int KZfunc_phan_control_m220set(const char* path, int select, const int* picked, int slice, OMobj_id group,
                                OMobj_id info, OMobj_id, OMobj_id select_obj) {
    List l;
    // The flags and the phantom type are not tested here. m220setsub does that for each point and
    // returns 1 without setting it when they do not fit.
    if (!read_counts(group, l)) return -1;
    const int n = l.points();
    if (select < 0 || select >= n) return 1;
    if (!read_slices(group, l)) return -1;
    // The decisions below rest on the points as they were before this pick, not on those
    // m220setsub changes on the way.
    std::vector<Point> before(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        if (!get_point(group, i, before[i])) return -1;
    const bool all_set = std::all_of(before.begin(), before.end(), [](const Point& p) { return p.setrod != 0; });
    auto write_select = [&](int v) {
        if (OMset_int_val(select_obj, v) == OM_STAT_SUCCESS) return true;
        KZmodule_error_set(kModule, "m1_select");
        return false;
    };
    auto set_point = [&](int i) {
        if (KZfunc_phan_control_m220setsub(path, i, picked, group, info) == 1) return true;
        KZmodule_error(kModule, "KZfunc_phan_control_m220setsub");
        return false;
    };
    // The pick was made on a slice other than the selected point's. The selection keeps its rod
    // and moves to the entry of the slice in view: with 3 rods, point 4 is rod 1, and in entry 2
    // it becomes 1 + 2 * 3 = 7.
    if (l.slices[select / l.nrod] != slice) {
        const auto at = std::find(l.slices.begin(), l.slices.end(), slice);
        // A slice that is not in the list has no entry to take the pick.
        if (at == l.slices.end()) return 1;
        select = select % l.nrod + static_cast<int>(at - l.slices.begin()) * l.nrod;
        if (!write_select(select)) return 0;
    }
    const int entry = select / l.nrod, rod = select % l.nrod;
    // With no rod left to set, a pick is a correction: it moves the rod of this entry that lies
    // nearest to it.
    if (all_set) {
        double best = 1.0e10;
        for (int r = 0; r < l.nrod; ++r) {
            const Point& p = before[entry * l.nrod + r];
            const double dx = p.coord[0] - picked[0], dy = p.coord[1] - picked[1];
            // Squared distances are enough for the comparison. The strict test gives the lower rod
            // number when two are equally near.
            if (dx * dx + dy * dy < best) {
                best = dx * dx + dy * dy;
                select = entry * l.nrod + r;
            }
        }
        if (!write_select(select)) return 0;
        return set_point(select) ? 1 : 0;
    }
    // While rods are missing, one pick sets this rod in all entries that lack it, at the same
    // position but measured on each entry's own slice. Entries that already have the rod keep it.
    for (int e = 0; e < l.nslice; ++e)
        if (!before[e * l.nrod + rod].setrod && !set_point(e * l.nrod + rod)) return 0;
    // Moves the selection on to the entry's next rod not yet set, wrapping at the end: from rod 1
    // of 3 it tries 2, then 0. If none is missing the selection stays.
    for (int k = 1; k < l.nrod; ++k) {
        const int r = (rod + k) % l.nrod;
        if (!before[entry * l.nrod + r].setrod) {
            select = entry * l.nrod + r;
            break;
        }
    }
    return write_select(select) ? 1 : 0;
}

int KZfunc_phan_control_m230set(int select, OMobj_id group, OMobj_id info) {
    List l;
    bool go = false;
    if (!user_list(group, select, l, go)) return -1;
    if (!go) return 1;
    double v = 0;
    if (!KZmodule_params(info, kModule).get("p2_value", v)) return -1;
    v = KZcalc_unit_density(kMgCm3, &v, kMgCm3);
    std::vector<double> rods(static_cast<size_t>(l.nrod));
    if (!read_rods(group, l.nrod, rods.data())) return -1;
    // The density belongs to the rod and not to the point, so it applies in each entry: with 3
    // rods, point 7 changes rod 1 for the whole list.
    rods[select % l.nrod] = v;
    if (!write_rods(group, l.nrod, rods.data())) return -1;
    // The densities are the y values of the fit, so the line has to follow.
    return flag_and_fit(group);
}

int KZfunc_phan_control_m240set(const char* path, int select, OMobj_id group, OMobj_id info) {
    List l;
    bool go = false;
    if (!path || !*path) return 1;
    if (!user_list(group, select, l, go)) return -1;
    if (!go) return 1;
    int radius = 0;
    if (!KZmodule_params(info, kModule).get("p2_pixel", radius)) return -1;
    Point p;
    double mean = 0.0;
    // The measurement comes before any write, so a slice that cannot be read leaves the flags and
    // the point as they were.
    if (!get_point(group, select, p) || !remeasure(path, l.slices[select / l.nrod], p, radius, mean)) return -1;
    // The rod stays set and its flag remains; only the acceptance falls, as the line was accepted
    // for the earlier mean.
    if (!clear_flags(group, false)) return -1;
    // Position, rod mark and use are written back as read. Radius and mean change together, so the
    // stored mean belongs to the stored radius.
    p.pixel = radius;
    p.average = mean;
    return put_point(group, select, p) ? 1 : -1;
}

int KZfunc_phan_control_m250set(const char* path, OMobj_id group, OMobj_id info) {
    List l;
    bool go = false;
    if (!path || !*path) return 1;
    if (!user_list(group, -1, l, go)) return -1;
    // With select -1 go is false in any case, so the conditions are tested again here.
    if (!l.flags[0] || l.type != 0 || l.points() < 1) return 1;
    int radius = 0;
    if (!KZmodule_params(info, kModule).get("p2_pixel", radius)) return -1;
    // Cleared before the loop, since points change one by one and a failure halfway must not leave
    // the acceptance standing.
    if (!clear_flags(group, false)) return -1;
    for (int i = 0; i < l.points(); ++i) {
        Point p;
        double mean = 0.0;
        // The slice is read again for each point with a rod. A point without rod takes the new
        // radius and a mean of 0.
        if (!get_point(group, i, p) || !remeasure(path, l.slices[i / l.nrod], p, radius, mean)) return -1;
        p.pixel = radius;
        p.average = mean;
        if (!put_point(group, i, p)) return -1;
    }
    return 1;
}

// Shows a selected point in the panel: its radius, the density of its rod and, through out_slice,
// the slice of its entry. The group is not changed.
int KZfunc_phan_control_m260set(int select, OMobj_id group, OMobj_id info, int* out_slice) {
    *out_slice = -1;
    List l;
    bool go = false;
    if (!user_list(group, select, l, go)) return -1;
    if (!go) return 1;
    Point p;
    if (!get_point(group, select, p)) return -1;
    // The whole rod array is read, though just the selected rod's value is used.
    std::vector<double> rods(static_cast<size_t>(l.nrod));
    if (!read_rods(group, l.nrod, rods.data())) return -1;
    *out_slice = l.slices[select / l.nrod];
    double v = rods[select % l.nrod];
    const KZmodule_params in(info, kModule);
    return in.set("p2_pixel", p.pixel) && in.set("p2_value", KZcalc_unit_density(kMgCm3, &v, kMgCm3)) ? 1 : -1;
}
