// Module read_dicom: series list, file information with preview, slice ordering and the DICOM list file.
// The module keeps no state of its own: everything it knows between updates lies in its "info" group.
#include "rd_dicom.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "futil/KZbinio.h"
#include "dicom/KZdicom.h"
#include "filter/KZfilter_text.h"
#include "futil/KZfutil.h"
#include "misc/KZmisc.h"
#include "misc/KZmodule.h"
#include "vacs/OmArrayPtr.h"
#include "arr.h"
#include "err.h"
#include "fld.h"

namespace {

constexpr const char* kModule = "read_dicom";

struct Text {
    const char* en;
    const char* ja;
};
const char* tr(const Text& t) { return KZlang_text(t.en, t.ja); }

const Text kNoFile = {"%%% File not specified %%%", "%%% ファイル未指定 %%%"};
const Text kSearchInfo = {"%%% Search DICOM to display %%%", "%%% 情報表示可 %%%"};
const Text kUnsearchable = {"%%% Unsearchable %%%", "%%% 検索不可 %%%"};
const Text kSearchable = {"%%% Searchable %%%", "%%% 検索可能 %%%"};
const Text kNotDicom = {"!!! Not DICOM file !!!", "!!! DICOMではありません !!!"};
// a DICOM file whose image cannot be read: the file's name and the reader's reason follow
const Text kNoImage = {"!!! Image not readable: ", "!!! 画像を読めません: "};
const Text kNoSeries = {"!!! There is no DICOM file !!!", "!!! 存在しません !!!"};
const Text kHeading = {"No.   - Slice - Identification NO.", "No.連番 - 枚数 - 識別番号"};

// Labels of the file information rows 0 to 17 (row 14 is empty).
const Text kInfoLabel[18] = {
    {"Name", "名前"},
    {"Age", "年齢"},
    {"Sex", "性別"},
    {"Test day", "検査日"},
    {"Hospital", "病院名"},
    {"Doctor", "担当医"},
    {"Manufacturer", "装置メーカー名"},
    {"Condition", "撮影条件"},
    {"Pixel", "画像配列数"},
    {"Volt. of X-ray Tube(kVp)", "Ｘ線管電圧(kVp)"},
    {"Irradiation Time(msec)", "曝射時間(msec)"},
    {"X-ray Tube Current(mA)", "Ｘ線管電流(mA)"},
    {"CT Power(kW)", "発生装置出力(kW)"},
    {"Deg. of Scanning Mount(deg.)", "走査架台の角度(度)"},
    {"", ""},
    {"Coord.", "画像位置"},
    {"Slice Position", "スライス位置"},
    {"Slice Thickness", "スライス厚"},
};
const Text kSex[3] = {{"Male", "男性"}, {"Female", "女性"}, {"Other", "その他"}};

constexpr int kInfoRows = 18;
constexpr double kFlat = 1e-10;  // a range below this does not vary

// The module's parameters on one of its objects; reports name the module on the error channel too.
KZmodule_params params(OMobj_id group) { return KZmodule_params(group, kModule, true); }

void report(const std::string& what) { params(OMnull_obj).fail(what); }

OMobj_id member(OMobj_id group, const char* name) { return OMfind_subobj(group, OMstr_to_name(name), OM_OBJ_RW); }

// ---- parameter access; each failure is reported as "get parameter(name)" or "set parameter(name)" ----

bool get_int(OMobj_id group, const char* name, int* v) { return params(group).get(name, *v); }

bool set_int(OMobj_id group, const char* name, int v) { return params(group).set(name, v); }

bool set_str(OMobj_id group, const char* name, const char* text) { return params(group).set(name, text); }

// A string parameter of at most 511 characters; false (nothing reported) when it cannot be read.
bool read_str(OMobj_id group, const char* name, char (&buf)[KZ_PATH_LEN]) {
    char* p = buf;
    buf[0] = 0;
    if (OMget_name_str_val(group, OMstr_to_name(name), &p, KZ_PATH_LEN) == OM_STAT_SUCCESS) return true;
    buf[0] = 0;
    return false;
}

bool set_row(OMobj_id group, const char* name, int index, const std::string& text) {
    if (OMset_str_array_val(member(group, name), index, text.c_str()) == OM_STAT_SUCCESS) return true;
    params(group).fail_set(name);
    return false;
}

// Entry index of a string array, at most 511 characters, into a 512-byte buffer cleared first.
bool get_row(OMobj_id group, const char* name, int index, char* buf) {
    std::memset(buf, 0, KZ_PATH_LEN);
    char* p = buf;
    if (index >= 0 && OMget_str_array_val(member(group, name), index, &p, KZ_PATH_LEN) == OM_STAT_SUCCESS) return true;
    std::memset(buf, 0, KZ_PATH_LEN);
    params(group).fail_get(name);
    return false;
}

// Entry index of an int array.
bool get_int_entry(OMobj_id group, const char* name, int index, int* v) {
    OmArrayPtr<int> a(member(group, name), OM_GET_ARRAY_RD);
    if (index >= 0 && index < a.size()) {
        *v = *a[index];
        return true;
    }
    params(group).fail_get(name);
    return false;
}

// Folder and file name of a path; each failing path function is reported.
bool split_path(const char* path, char* folder, char* name) {
    if (KZfutil_get_dirname(path, folder) != 1) {
        report("KZfutil_get_dirname");
        return false;
    }
    if (KZfutil_get_name_file(path, name) != 1) {
        report("KZfutil_get_name_file");
        return false;
    }
    return true;
}

// ---- the preview field ----

bool set_preview_dims(OMobj_id out, int columns, int rows) {
    const int dims[2] = {columns, rows};
    if (FLDset_dims(out, dims) == 1) return true;
    report("FLDset_dims");
    return false;
}

// Points (0, 0) and (columns - 1, rows - 1) and the pixels as 16-bit node data, row by row.
bool set_preview_image(OMobj_id out, int columns, int rows, const std::vector<int16_t>& pixels) {
    float* pts = nullptr;
    int npts = 0;
    if (FLDget_points(out, &pts, &npts, OM_GET_ARRAY_WR) != 1 || !pts || npts < 4) {
        if (pts) ARRfree(pts);
        report("FLDget_points");
        return false;
    }
    pts[0] = 0.0f;
    pts[1] = 0.0f;
    pts[2] = static_cast<float>(columns - 1);
    pts[3] = static_cast<float>(rows - 1);
    ARRfree(pts);
    const size_t count = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    int type = DTYPE_SHORT;
    char* data = nullptr;
    int size = 0;
    if (FLDget_node_data(out, 0, &type, &data, &size, OM_GET_ARRAY_WR) != 1 || !data || type != DTYPE_SHORT ||
        static_cast<size_t>(size) < count) {
        if (data) ARRfree(data);
        report("FLDget_node_data");
        return false;
    }
    auto* dst = reinterpret_cast<int16_t*>(data);
    const size_t have = std::min(count, pixels.size());
    std::copy(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(have), dst);
    std::fill(dst + have, dst + count, int16_t{0});
    ARRfree(data);
    return true;
}

// ---- the panel's first rows ----

// Counts 0, one row in each list, no preview: the state after init (activate given) and after accept and cancel.
int reset_lists(int activate, OMobj_id info, OMobj_id out) {
    const bool a = activate == 1;
    if (!set_int(info, "stock_all", 0) || !set_int(info, "stock_series", 0) || !set_int(info, "series_now", 0) ||
        !set_int(info, "stock_extract", 0) || !set_int(info, "dir_ncolumn", 1) ||
        !set_row(info, "dir_string", 0, tr(a ? kSearchable : kUnsearchable)) || !set_int(info, "file_ncolumn", 1) ||
        !set_row(info, "file_string", 0, tr(a ? kSearchInfo : kNoFile)) || !set_preview_dims(out, 0, 0))
        return -1;
    return 1;
}

std::string series_row(int k, int count, const std::string& id) {
    char head[64];
    std::snprintf(head, sizeof head, "No.%03d  - %4d - ", k + 1, count);
    return head + id;
}

std::string labelled(int row, const std::string& value) { return std::string(tr(kInfoLabel[row])) + " : " + value; }

std::string fixed(double v, int digits) { return kz::mesher_fixed(v, digits); }

// The 18 information rows of one image.
std::vector<std::string> info_rows(const KdicomImage& im) {
    std::vector<std::string> r(kInfoRows);
    r[0] = labelled(0, std::string(im.patient_name) + " (ID=" + im.patient_id + ")");
    r[1] = labelled(1, std::to_string(im.age) + " (" + im.birth_date + ")");
    r[2] = labelled(2, tr(kSex[im.sex == 1 ? 0 : im.sex == 2 ? 1 : 2]));
    r[3] = labelled(3, im.study_date);
    r[4] = labelled(4, im.institution);
    r[5] = labelled(5, im.physician);
    r[6] = labelled(6, im.manufacturer);
    r[7] = labelled(7, im.kernel);
    r[8] = labelled(8, std::to_string(im.columns) + " x " + std::to_string(im.rows));
    r[9] = labelled(9, fixed(im.kvp, 1));
    r[10] = labelled(10, fixed(im.exposure_time, 1));
    r[11] = labelled(11, fixed(im.tube_current, 1));
    r[12] = labelled(12, fixed(im.generator_power, 1));
    r[13] = labelled(13, fixed(im.gantry_tilt, 1));
    r[14] = "";
    r[15] = labelled(15, "(" + fixed(im.position[0], 2) + ", " + fixed(im.position[1], 2) + ", " +
                             fixed(im.position[2], 2) + ")");
    r[16] = labelled(16, fixed(im.slice_location, 2));
    r[17] = labelled(17, fixed(im.slice_thickness, 2));
    return r;
}

// The series arrays and the series list rows of a scanned folder.
int fill_series(const KdicomSeriesList& list, const char* fname, OMobj_id info) {
    if (!set_int(info, "stock_all", list.nfiles)) return -1;
    int named = -1;
    for (int i = 0; i < list.nfiles; ++i) {
        if (!set_row(info, "all_string", i, list.paths[static_cast<size_t>(i)])) return -1;
        char name[KZ_PATH_LEN];
        if (KZfutil_get_name_file(list.paths[static_cast<size_t>(i)].c_str(), name) == 1 &&
            std::strcmp(name, fname) == 0)
            named = i;
    }
    const int n = list.nseries;
    if (!set_int(info, "stock_series", n) || !set_int(info, "series_now", 0)) return -1;
    if (n > 0) {
        int now = 0;
        for (int k = 0; k < n; ++k)
            if (!set_row(info, "series_string", k, list.ids[static_cast<size_t>(k)])) return -1;
        {
            OmArrayPtr<int> sum(member(info, "series_sum"), OM_GET_ARRAY_WR);
            OmArrayPtr<int> pnt(member(info, "series_pnt"), OM_GET_ARRAY_WR);
            if (sum.size() < n) return params(info).fail_set("series_sum", -1);
            if (pnt.size() < n) return params(info).fail_set("series_pnt", -1);
            for (int k = 0; k < n; ++k) {
                const int first = list.first[static_cast<size_t>(k)], count = list.counts[static_cast<size_t>(k)];
                *sum[k] = count;
                *pnt[k] = first;
                if (named >= first && named < first + count) now = k;
            }
        }
        if (!set_int(info, "series_now", now)) return -1;
        if (!set_int(info, "dir_ncolumn", n + 1) || !set_row(info, "dir_string", 0, tr(kHeading))) return -1;
        for (int k = 0; k < n; ++k)
            if (!set_row(info, "dir_string", k + 1,
                         series_row(k, list.counts[static_cast<size_t>(k)], list.ids[static_cast<size_t>(k)])))
                return -1;
    } else if (!set_int(info, "dir_ncolumn", 1) || !set_row(info, "dir_string", 0, tr(kNoSeries))) {
        return -1;
    }
    return 1;
}

}  // namespace

// ---------------- steps ----------------

int KZfunc_read_dicom_init(int activate, const char* filename, OMobj_id info, OMobj_id out) {
    char name1[KZ_PATH_LEN] = "", name2[KZ_PATH_LEN] = "";
    if (activate == 1) {
        if (KZfutil_get_dirname(filename, name1) != 1) name1[0] = 0;
        if (KZfutil_get_name_file(filename, name2) != 1) name2[0] = 0;
    }
    if (!set_int(info, "range_on", 0) || !set_str(info, "name1", name1) || !set_str(info, "name2", name2) ||
        !set_int(info, "activate", activate))
        return -1;
    return reset_lists(activate, info, out);
}

int KZfunc_read_dicom_init2(OMobj_id info, OMobj_id out) {
    int activate = 0;
    if (!get_int(info, "activate", &activate) || !set_int(info, "range_on", 0)) return -1;
    return reset_lists(activate, info, out);
}

int KZfunc_read_dicom_directory(const char* filename, OMobj_id info) {
    char folder[KZ_PATH_LEN], fname[KZ_PATH_LEN];
    if (!split_path(filename, folder, fname)) return -1;
    KdicomSeriesList list;
    KZdicom_series_list_init(&list);
    // a folder that cannot be scanned lists no series; that is no failure
    if (KZdicom_get_series_list(folder, fname, &list) != 1) KZdicom_series_list_init(&list);
    const int r = fill_series(list, fname, info);
    KZdicom_series_list_free(&list);
    return r;
}

int KZfunc_read_dicom_fileinfo(const char* filename, OMobj_id info, OMobj_id out) {
    if (!filename || std::strlen(filename) < 2) return set_preview_dims(out, 0, 0) ? 0 : -1;
    char folder[KZ_PATH_LEN], fname[KZ_PATH_LEN];
    if (!split_path(filename, folder, fname)) return -1;
    KdicomImage image;
    KZdicom_image_init(&image);
    if (KZdicom_read_fileinfo(folder, fname, &image, 1) != 1) {
        // a file whose header reads is DICOM: its refusal names it and says why
        const std::string reason = image.reason;
        KdicomImage header;
        const bool dicom = KZdicom_read_fileinfo(folder, fname, &header, 0) == 1;
        KZdicom_image_free(&header);
        KZdicom_image_free(&image);
        const std::string row = dicom ? std::string(tr(kNoImage)) + fname + ": " + reason + " !!!" : tr(kNotDicom);
        if (!set_int(info, "file_ncolumn", 1) || !set_row(info, "file_string", 0, row) || !set_preview_dims(out, 0, 0))
            return -1;
        return 0;
    }
    // the preview shows what a viewer shows: a MONOCHROME1 image (its lowest value white) inverted within its
    // own range; the first frame of a multi-frame file
    const size_t frame = static_cast<size_t>(std::max(image.columns, 0)) * static_cast<size_t>(std::max(image.rows, 0));
    if (std::strcmp(image.photometric, "MONOCHROME1") == 0 && image.pixels.size() >= frame && frame > 0) {
        const auto [lo, hi] = std::minmax_element(image.pixels.begin(), image.pixels.begin() + static_cast<std::ptrdiff_t>(frame));
        const int32_t sum = int32_t{*lo} + int32_t{*hi};
        for (size_t i = 0; i < frame; ++i) image.pixels[i] = static_cast<int16_t>(sum - image.pixels[i]);
    }
    bool ok = set_preview_dims(out, image.columns, image.rows);
    if (ok && static_cast<int64_t>(image.columns) * image.rows >= 1)
        ok = set_preview_image(out, image.columns, image.rows, image.pixels);
    image.pixels.clear();
    image.pixels.shrink_to_fit();
    const std::vector<std::string> rows = info_rows(image);
    KZdicom_image_free(&image);
    if (!ok || !set_int(info, "file_ncolumn", kInfoRows)) return -1;
    for (int i = 0; i < kInfoRows; ++i)
        if (!set_row(info, "file_string", i, rows[static_cast<size_t>(i)])) return -1;
    return 1;
}

int KZfunc_read_dicom_change(int row, OMobj_id info, char* path) {
    int stock_series = 0;
    if (!get_int(info, "stock_series", &stock_series)) return -1;
    if (stock_series < 1 || row < 1 || row > stock_series) return 0;
    int first = 0;
    char buf[KZ_PATH_LEN];
    if (!get_int_entry(info, "series_pnt", row - 1, &first) || !get_row(info, "all_string", first, buf)) return -1;
    char name1[KZ_PATH_LEN] = "", name2[KZ_PATH_LEN] = "";
    if (KZfutil_get_dirname(buf, name1) != 1) name1[0] = 0;
    if (KZfutil_get_name_file(buf, name2) != 1) name2[0] = 0;
    if (!set_str(info, "name1", name1) || !set_str(info, "name2", name2) || !set_int(info, "series_now", row - 1) ||
        !set_int(info, "stock_extract", 0))
        return -1;
    std::memcpy(path, buf, KZ_PATH_LEN);
    return 1;
}

int KZfunc_read_dicom_fileno(int index, OMobj_id info, char* path) {
    int stock_extract = 0;
    if (!get_int(info, "stock_extract", &stock_extract)) return -1;
    if (stock_extract < 1 || index < 0 || index >= stock_extract) return 0;
    int numb = 0;
    if (!get_int_entry(info, "extract_numb", index, &numb) || !get_row(info, "all_string", numb, path)) return -1;
    return 1;
}

int KZfunc_read_dicom_filesort(OMobj_id info) {
    int stock_all = 0, stock_series = 0, series_now = 0;
    if (!get_int(info, "stock_all", &stock_all) || !get_int(info, "stock_series", &stock_series) ||
        !get_int(info, "series_now", &series_now))
        return -1;
    if (stock_all < 1 || stock_series < 1 || series_now < 0 || series_now >= stock_series) return 1;
    int n = 0, first = 0;
    if (!get_int_entry(info, "series_sum", series_now, &n) || !get_int_entry(info, "series_pnt", series_now, &first))
        return -1;
    if (n < 1) return 1;

    // per kept slice: its "all_string" index, position and slice location
    std::vector<int> index;
    std::vector<double> pos, loc, key;
    try {
        index.reserve(static_cast<size_t>(n));
        pos.reserve(static_cast<size_t>(n) * 3);
        loc.reserve(static_cast<size_t>(n));
        key.reserve(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        report("memory allocation failure!");
        return -1;
    }
    for (int i = 0; i < n; ++i) {
        char path[KZ_PATH_LEN], folder[KZ_PATH_LEN], fname[KZ_PATH_LEN];
        if (!get_row(info, "all_string", first + i, path) || !split_path(path, folder, fname)) return -1;
        KdicomImage image;
        KZdicom_image_init(&image);
        if (KZdicom_read_fileinfo(folder, fname, &image, 0) == 1) {  // an unreadable file is left out
            index.push_back(first + i);
            pos.insert(pos.end(), image.position, image.position + 3);
            loc.push_back(image.slice_location);
        }
        KZdicom_image_free(&image);
    }
    const int kept = static_cast<int>(index.size());

    double lmin = 1e10, lmax = -1e10, pmin[3] = {1e10, 1e10, 1e10}, pmax[3] = {-1e10, -1e10, -1e10};
    for (int s = 0; s < kept; ++s) {
        lmin = std::min(lmin, loc[static_cast<size_t>(s)]);
        lmax = std::max(lmax, loc[static_cast<size_t>(s)]);
        for (int a = 0; a < 3; ++a) {
            pmin[a] = std::min(pmin[a], pos[static_cast<size_t>(3 * s + a)]);
            pmax[a] = std::max(pmax[a], pos[static_cast<size_t>(3 * s + a)]);
        }
    }
    // the patient axis: z, or the in-plane axis that varies more when z does not vary
    int axis = 2;
    const double range[3] = {pmax[0] - pmin[0], pmax[1] - pmin[1], pmax[2] - pmin[2]};
    if (range[2] < kFlat) {
        if (range[0] >= range[1] && range[0] >= kFlat)
            axis = 0;
        else if (range[1] > range[0] && range[1] >= kFlat)
            axis = 1;
    }
    const bool by_position = lmax - lmin < kFlat && range[axis] >= kFlat;
    for (int s = 0; s < kept; ++s)
        key.push_back(by_position ? pos[static_cast<size_t>(3 * s + axis)] : loc[static_cast<size_t>(s)]);

    // exchange sort: equal keys are never exchanged
    for (int i = 0; i + 1 < kept; ++i)
        for (int j = i + 1; j < kept; ++j)
            if (key[static_cast<size_t>(i)] > key[static_cast<size_t>(j)]) {
                std::swap(key[static_cast<size_t>(i)], key[static_cast<size_t>(j)]);
                std::swap(index[static_cast<size_t>(i)], index[static_cast<size_t>(j)]);
            }

    if (!set_int(info, "stock_extract", kept)) return -1;
    if (kept > 0) {
        OmArrayPtr<int> numb(member(info, "extract_numb"), OM_GET_ARRAY_WR);
        OmArrayPtr<double> slc(member(info, "extract_slc"), OM_GET_ARRAY_WR);
        if (numb.size() < kept) return params(info).fail_set("extract_numb", -1);
        if (slc.size() < kept) return params(info).fail_set("extract_slc", -1);
        std::copy(index.begin(), index.end(), numb.get());
        std::copy(key.begin(), key.end(), slc.get());
    }
    return 1;
}

int KZfunc_read_dicom_write(OMobj_id info, const char* list_path) {
    int range_on = 0, range1 = 0, range2 = 0, stock_extract = 0;
    if (!get_int(info, "range_on", &range_on) || !get_int(info, "range1", &range1) ||
        !get_int(info, "range2", &range2) || !get_int(info, "stock_extract", &stock_extract))
        return -1;
    // every path is read before the file is opened, so a failure leaves no partial list
    std::vector<std::string> paths;
    if (stock_extract >= 1 && range_on) {
        // range ends outside the ordered slices are taken as the nearest end
        const int low = std::clamp(std::min(range1, range2), 0, stock_extract - 1);
        const int high = std::clamp(std::max(range1, range2), 0, stock_extract - 1);
        OmArrayPtr<int> numb(member(info, "extract_numb"), OM_GET_ARRAY_RD);
        if (numb.size() <= high) return params(info).fail_get("extract_numb", -1);
        for (int i = low; i <= high; ++i) {
            char path[KZ_PATH_LEN];
            if (!get_row(info, "all_string", *numb[i], path)) return -1;
            paths.emplace_back(path);
        }
    }
    // the list's path and the system's reason (no space, permission denied)
    auto not_written = [list_path](int error) {
        report(KZlang_text("the list file ", "リストファイル ") + std::string(list_path) +
               KZlang_text(" cannot be written: ", " を書き込めません: ") + kz::file_error_text(error));
        return -1;
    };
    kz::AtomicFile file;
    if (!list_path || !*list_path) {
        report("file open error.");
        return -1;
    }
    kz::clear_write_refusal();
    if (!file.open(list_path)) return not_written(errno);
    std::string text = KZ_DICOM_LIST_MAGIC "\n";
    text += "FILE-NUM " + std::to_string(paths.size()) + "\n";
    for (const std::string& p : paths) text += p + "\n";
    if (std::fwrite(text.data(), 1, text.size(), file.handle()) != text.size() || !file.commit()) {
        const int error = kz::write_refusal().error ? kz::write_refusal().error : errno;
        file.abandon();
        return not_written(error);
    }
    return 1;
}

// ---------------- update ----------------

int KZread_dicom_update(OMobj_id obj, unsigned /*event_mask*/, int seq_num) {
    char filename[KZ_PATH_LEN], dicom_list[KZ_PATH_LEN];
    read_str(obj, "filename", filename);
    // no list path: the write step finds nothing it can open
    read_str(obj, "dicom_list", dicom_list);
    int dir_change = 0, dir_selected = 0, file_no = 0, accept = 0, cancel = 0;
    if (!get_int(obj, "dir_change", &dir_change) || !get_int(obj, "dir_selected", &dir_selected) ||
        !get_int(obj, "file_no", &file_no) || !get_int(obj, "accept", &accept) || !get_int(obj, "cancel", &cancel))
        return 0;
    const OMobj_id info = member(obj, "info");
    const OMobj_id out = member(obj, "out");
    if (OMis_null_obj(info)) return params(obj).fail_get("info", 0);
    if (OMis_null_obj(out)) return params(obj).fail_get("out", 0);

    auto changed = [&](const char* name) { return OMchanged(member(obj, name), seq_num) > 0; };
    auto failed = [](const char* step) {
        report(step);
        return 0;
    };
    // shows a file and, when it could be shown, orders its series
    auto show_and_sort = [&](const char* path) {
        const int r = KZfunc_read_dicom_fileinfo(path, info, out);
        if (r < 0) return failed("KZfunc_read_dicom_fileinfo");
        if (r == 0) return 1;
        return KZfunc_read_dicom_filesort(info) == 1 ? 1 : failed("KZfunc_read_dicom_filesort");
    };

    if (std::strlen(filename) < 2)
        return KZfunc_read_dicom_init(0, filename, info, out) == 1 ? 1 : failed("KZfunc_read_dicom_init");

    if (changed("filename")) {
        if (KZfunc_read_dicom_init(1, filename, info, out) != 1) return failed("KZfunc_read_dicom_init");
        if (KZfunc_read_dicom_directory(filename, info) != 1) return failed("KZfunc_read_dicom_directory");
        return show_and_sort(filename);
    }

    if (changed("dir_change") && dir_change) {
        char path[KZ_PATH_LEN];
        const int r = KZfunc_read_dicom_change(dir_selected, info, path);
        if (r < 0) return failed("KZfunc_read_dicom_change");
        if (r == 0) return 1;
        if (!set_str(obj, "filename", path)) return 0;
        return show_and_sort(path);
    }

    if (changed("file_no")) {
        char path[KZ_PATH_LEN];
        const int r = KZfunc_read_dicom_fileno(file_no, info, path);
        if (r < 0) return failed("KZfunc_read_dicom_fileno");
        if (r == 0) return 1;
        return KZfunc_read_dicom_fileinfo(path, info, out) == 1 ? 1 : failed("KZfunc_read_dicom_fileinfo");
    }

    if (changed("accept") && accept) {
        if (KZfunc_read_dicom_write(info, dicom_list) != 1) return failed("KZfunc_read_dicom_write");
        if (!set_str(obj, "dicom_name", filename)) return 0;
        return KZfunc_read_dicom_init2(info, out) == 1 ? 1 : failed("KZfunc_read_dicom_init2");
    }

    if (changed("cancel") && cancel)
        return KZfunc_read_dicom_init2(info, out) == 1 ? 1 : failed("KZfunc_read_dicom_init2");
    return 1;
}
