// The DICOM interface: a list of DICOM files into the working project's CT volume, patient and system files.
//
// Two passes over the list: the headers first (each file's series, size, kind, spacing, orientation and the
// position of each of its frames), which decide the slice order and refuse a list that is not one regular stack;
// then each file's pixels, decoded by the program's DICOM reader, taken in the order of their slices: each slice
// projected and coded on the thread that decoded it and written into the new CT file in its turn, so that the
// volume is never held whole. Memory: the headers, the projections, and each reading thread's file of pixels.
#include "scanlink.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <numeric>
#include <sstream>
#include <vector>

#include "dicom/KZdicom.h"
#include "forms/KZforms.h"
#include "forms/KZforms_ctm.h"
#include "forms/KZforms_pai.h"
#include "misc/KZcount.h"
#include "threads/threads.h"
#include "tool_log.h"

namespace kz::scanlink {
namespace {

using Vec = std::array<double, 3>;

double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec scaled(const Vec& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
Vec plus(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec minus(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double sum(const Vec& a) { return a[0] + a[1] + a[2]; }

std::string num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.6g", std::abs(v) < 5e-10 ? 0.0 : v);
    return b;
}
std::string vec_text(const Vec& v) {
    std::string s(1, '(');
    s += num(v[0]);
    s += ", ";
    s += num(v[1]);
    s += ", ";
    s += num(v[2]);
    s += ')';
    return s;
}

// Thrown with the reason of a refusal; the conversion then writes nothing under the base name.
struct Refusal {
    std::string why;
};

const char* syntax_name(const std::string& uid) {
    const char* name = KZdicom_syntax_name(uid.c_str());
    if (*name) return name;
    return uid.empty() ? "no transfer syntax declared" : "another transfer syntax";
}

bool native_syntax(const std::string& uid) {
    return uid.empty() || uid == "1.2.840.10008.1.2" || uid == "1.2.840.10008.1.2.1" || uid == "1.2.840.10008.1.2.2";
}

bool jpeg2000_syntax(const std::string& uid) {
    return uid == KZ_DICOM_TS_J2K_LOSSLESS || uid == KZ_DICOM_TS_J2K;
}

// ---------------- the list ----------------

std::vector<std::string> read_list(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Refusal{"the list " + path + " cannot be opened: " + std::strerror(errno)};
    // read_dicom lists at most one folder scan's files, each path at most what the system opens
    constexpr uint64_t most = 64 + static_cast<uint64_t>(KZ_DICOM_MAX_FILES) * (PATH_MAX + 2);
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > most)
        throw Refusal{"the list " + path + " is " + std::to_string(size) + " bytes, more than a list of " +
                      std::to_string(KZ_DICOM_MAX_FILES) + " files takes"};
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    const std::string bad = "the list " + path + " is not a DICOM list: ";
    if (lines.empty() || lines[0] != "# VXdicom-list_V60") throw Refusal{bad + "its first line is not \"# VXdicom-list_V60\""};
    if (lines.size() < 2 || lines[1].rfind("FILE-NUM ", 0) != 0) throw Refusal{bad + "no \"FILE-NUM\" line"};
    const std::string count = lines[1].substr(9);
    long n = -1;
    const auto r = std::from_chars(count.data(), count.data() + count.size(), n);
    if (r.ec != std::errc() || r.ptr != count.data() + count.size() || n < 1)
        throw Refusal{bad + "\"" + lines[1] + "\" counts no files"};
    if (static_cast<size_t>(n) > lines.size() - 2)
        throw Refusal{bad + "it counts " + std::to_string(n) + " files and names " + std::to_string(lines.size() - 2)};
    std::vector<std::string> paths(lines.begin() + 2, lines.begin() + 2 + n);
    for (size_t i = 2 + static_cast<size_t>(n); i < lines.size(); ++i)
        if (!lines[i].empty()) throw Refusal{bad + "lines follow the last of its " + std::to_string(n) + " files"};
    for (size_t i = 0; i < paths.size(); ++i) {
        if (paths[i].empty()) throw Refusal{bad + "file " + std::to_string(i + 1) + " has an empty name"};
        // the system would read the name only up to the NUL: another file than the one listed
        if (paths[i].find('\0') != std::string::npos)
            throw Refusal{bad + "the name of file " + std::to_string(i + 1) + " holds a NUL byte"};
    }
    return paths;
}

// ---------------- one file's header ----------------

struct File {
    std::string path;
    std::string folder, name;
    KdicomImage im;  // the header (no pixels)
    double spacing[2] = {1.0, 1.0};  // row spacing, column spacing
    bool spacing_found = false;
    uint64_t size = 0;
};

struct Frame {
    size_t file = 0;
    int32_t frame = 0;
    Vec pos{};
    Vec row{}, col{};
    double s = 0;  // position along the stack's axis
};

void split_path(const std::string& path, std::string& folder, std::string& name) {
    const size_t sep = path.find_last_of('/');
    folder = sep == std::string::npos ? "." : sep == 0 ? "/" : path.substr(0, sep);
    name = sep == std::string::npos ? path : path.substr(sep + 1);
}

// The file's header; the reason when it cannot be used ("" when it can).
std::string read_header(File& f) {
    split_path(f.path, f.folder, f.name);
    KZdicom_image_init(&f.im);
    struct stat st{};
    if (::stat(f.path.c_str(), &st) != 0) return std::string("cannot be read: ") + std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return "is not a regular file";
    std::FILE* fp = std::fopen(f.path.c_str(), "rb");
    if (!fp) return std::string("cannot be opened: ") + std::strerror(errno);
    std::fclose(fp);
    f.size = static_cast<uint64_t>(st.st_size);
    if (KZdicom_read_fileinfo(f.folder.c_str(), f.name.c_str(), &f.im, 0) != 1)
        return std::string("is not a DICOM image the reader can read") +
               (f.im.reason[0] ? std::string(": ") + f.im.reason : std::string(" (not DICOM, or its header is cut short)"));
    if (f.im.columns < 1 || f.im.rows < 1) return "holds no image (no rows or columns)";
    // what the header claims, bounded by what the file's data can hold, before anything of its size is allocated:
    // native samples lie in the file as they are, compressed ones expand at most as the reader allows
    const int64_t frames = std::max<int32_t>(f.im.nframes, 1);
    const uint64_t bytes_per_sample = static_cast<uint64_t>(std::max<int32_t>(f.im.bits_allocated, 8) + 7) / 8;
    uint64_t need = 0;
    const bool overflows =
        __builtin_mul_overflow(static_cast<uint64_t>(f.im.columns), static_cast<uint64_t>(f.im.rows), &need) ||
        __builtin_mul_overflow(need, static_cast<uint64_t>(frames), &need) ||
        __builtin_mul_overflow(need, bytes_per_sample, &need) ||
        __builtin_mul_overflow(need, static_cast<uint64_t>(std::max<int32_t>(f.im.samples_per_pixel, 1)), &need);
    const std::string claim = std::to_string(f.im.columns) + " x " + std::to_string(f.im.rows) + " pixels" +
                              (frames > 1 ? " x " + std::to_string(frames) + " frames" : std::string());
    if (native_syntax(f.im.tsyntax)) {
        // the native layout as the reader reads it (YBR_FULL_422 shares its chroma between two pixels), or the
        // reason it reads no such samples
        std::string why;
        const int64_t native = KZdicom_native_bytes(&f.im, &why);
        if (native < 0) return "has pixel data that cannot be read: " + why;
        if (native == INT64_MAX || static_cast<uint64_t>(native) > f.size)
            return "is truncated: its header asks for " + (native == INT64_MAX ? claim : std::to_string(native) + " bytes") +
                   " of pixels and the file holds " + std::to_string(f.size) + " bytes";
    } else if (overflows || need > KZdicom_most_decoded(f.size, frames)) {
        return "claims " + claim + (overflows ? std::string() : " (" + std::to_string(need) + " bytes)") +
               ", more than its " + std::to_string(f.size) + " bytes of " + syntax_name(f.im.tsyntax) +
               " data can hold";
    } else {
        // the reader's own checks of the coded data before it decodes them (the claim against what the bytes
        // present can make by the densest their codec packs samples, from the fragments' lengths): what the
        // pixels' read would refuse for its claim is refused before the volume is made
        KdicomImage claimed;
        if (KZdicom_read_fileinfo(f.folder.c_str(), f.name.c_str(), &claimed, KZ_DICOM_PIXEL_CLAIM) != 1)
            return std::string("has ") + syntax_name(f.im.tsyntax) + " pixel data that cannot be decoded" +
                   (claimed.reason[0] ? std::string(": ") + claimed.reason : std::string());
    }
    // the reader's Pixel Spacing (the file's own element or an enhanced image's Pixel Measures): rows, then columns
    f.spacing_found = f.im.pixel_spacing[0] > 0 && f.im.pixel_spacing[1] > 0;
    if (f.spacing_found) f.spacing[0] = f.im.pixel_spacing[0], f.spacing[1] = f.im.pixel_spacing[1];
    return "";
}

Vec orientation_row(const double* o) { return {o[0], o[1], o[2]}; }
Vec orientation_col(const double* o) { return {o[3], o[4], o[5]}; }

// The frames of a file with their positions and orientations; the reason when it has none to give.
std::string file_frames(const File& f, size_t index, std::vector<Frame>& out) {
    const int32_t n = std::max<int32_t>(f.im.nframes, 1);
    const bool per_frame = f.im.frame_position.size() >= 3u * static_cast<size_t>(n);
    if (n > 1 && !per_frame)
        return "holds " + std::to_string(n) + " frames without a position for each (Per-frame Functional Groups)";
    for (int32_t k = 0; k < n; ++k) {
        Frame fr;
        fr.file = index;
        fr.frame = k;
        const double* p = per_frame ? &f.im.frame_position[3u * static_cast<size_t>(k)] : f.im.position;
        const double* o = f.im.frame_orientation.size() >= 6u * static_cast<size_t>(k + 1)
                              ? &f.im.frame_orientation[6u * static_cast<size_t>(k)]
                              : f.im.orientation;
        fr.pos = {p[0], p[1], p[2]};
        fr.row = orientation_row(o);
        fr.col = orientation_col(o);
        out.push_back(fr);
    }
    return "";
}

// ---------------- the stack ----------------

struct Stack {
    std::vector<Frame> frames;  // in the volume's order
    Vec u{}, v{}, w{};          // the volume's axes: rows, columns, slices
    bool flip_u = false, flip_v = false;
    double dx = 1, dy = 1;      // column spacing (along rows), row spacing
    double spacing = 0;         // slice spacing
    double origin[2] = {0, 0};
    std::vector<std::string> notes;  // said in the log
};

std::string frame_name(const std::vector<File>& files, const Frame& f) {
    const File& file = files[f.file];
    return std::max<int32_t>(file.im.nframes, 1) > 1 ? file.path + " (frame " + std::to_string(f.frame + 1) + ")"
                                                      : file.path;
}

bool same_direction(const Vec& a, const Vec& b) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > kOrientationTolerance) return false;
    return true;
}

Stack order_stack(const std::vector<File>& files, std::vector<Frame> frames) {
    Stack st;
    const File& first = files[frames[0].file];
    st.dy = first.spacing[0];
    st.dx = first.spacing[1];
    Vec row = frames[0].row, col = frames[0].col;
    if (std::sqrt(dot(row, row)) < 0.5 || std::sqrt(dot(col, col)) < 0.5) {
        row = {1, 0, 0};
        col = {0, 1, 0};
        st.notes.push_back("no Image Orientation (Patient) in " + first.path + ": the slices taken as axial");
        for (Frame& f : frames) {
            f.row = row;
            f.col = col;
        }
    }
    for (const Frame& f : frames)
        if (!same_direction(f.row, row) || !same_direction(f.col, col))
            throw Refusal{frame_name(files, f) + " is oriented " + vec_text(f.row) + " " + vec_text(f.col) + ", not " +
                          vec_text(row) + " " + vec_text(col) + " as " + frame_name(files, frames[0])};
    Vec n = cross(row, col);
    const double nn = std::sqrt(dot(n, n));
    if (nn < 0.5) throw Refusal{first.path + " has an Image Orientation (Patient) whose rows and columns are not across"};
    n = scaled(n, 1.0 / nn);
    // the volume's axes each along the positive patient axes, as the reader mirrors the pixels
    st.flip_u = sum(row) < 0;
    st.flip_v = sum(col) < 0;
    st.u = st.flip_u ? scaled(row, -1) : row;
    st.v = st.flip_v ? scaled(col, -1) : col;
    st.w = sum(n) < 0 ? scaled(n, -1) : n;
    for (Frame& f : frames) f.s = dot(f.pos, st.w);
    std::stable_sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) { return a.s < b.s; });
    const size_t nz = frames.size();
    if (nz > 1) {
        std::vector<double> gaps(nz - 1);
        for (size_t k = 0; k + 1 < nz; ++k) gaps[k] = frames[k + 1].s - frames[k].s;
        std::vector<double> sorted = gaps;
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
        const double median = sorted[sorted.size() / 2];
        for (size_t k = 0; k + 1 < nz; ++k)
            if (gaps[k] <= std::max(1e-4, kSpacingTolerance * median))
                throw Refusal{frame_name(files, frames[k + 1]) + " repeats the position of " +
                              frame_name(files, frames[k]) + " (" + num(frames[k].s) + " mm along " + vec_text(st.w) +
                              ")"};
        for (size_t k = 0; k + 1 < nz; ++k)
            if (std::abs(gaps[k] - median) > kSpacingTolerance * median)
                throw Refusal{frame_name(files, frames[k + 1]) + " lies " + num(gaps[k]) + " mm from " +
                              frame_name(files, frames[k]) + " where the series' slices are " + num(median) +
                              " mm apart" + (gaps[k] > median ? " (a slice missing)" : "")};
        for (size_t k = 1; k < nz; ++k) {
            const Vec d = minus(frames[k].pos, frames[0].pos);
            const double a = dot(d, row), b = dot(d, col);
            if (std::abs(a) > kInPlaneTolerance * st.dx || std::abs(b) > kInPlaneTolerance * st.dy) {
                const double tilt = std::atan2(std::hypot(a, b), std::abs(frames[k].s - frames[0].s)) * 180.0 / M_PI;
                throw Refusal{frame_name(files, frames[k]) + " lies " + num(std::hypot(a, b)) + " mm across the stack from " +
                              frame_name(files, frames[0]) + ": a tilted (sheared) stack, " + num(tilt) +
                              " degrees off its normal"};
            }
        }
        st.spacing = (frames.back().s - frames.front().s) / static_cast<double>(nz - 1);
    } else {
        st.spacing = first.im.slice_thickness;
    }
    // the first voxel: the first slice's first pixel after the reader's mirroring
    const Vec f0 = plus(plus(frames[0].pos, st.flip_u ? scaled(row, (first.im.columns - 1) * st.dx) : Vec{0, 0, 0}),
                        st.flip_v ? scaled(col, (first.im.rows - 1) * st.dy) : Vec{0, 0, 0});
    st.origin[0] = dot(f0, st.u);
    st.origin[1] = dot(f0, st.v);
    if (!same_direction(st.u, {1, 0, 0}) || !same_direction(st.v, {0, 1, 0}) || !same_direction(st.w, {0, 0, 1}))
        st.notes.push_back("the slices are not axial: the CT file's x, y and z are the volume's own axes " +
                           vec_text(st.u) + ", " + vec_text(st.v) + " and " + vec_text(st.w) +
                           " in patient coordinates");
    if (st.flip_u || st.flip_v)
        st.notes.push_back(std::string("pixels mirrored to the volume's axes:") + (st.flip_u ? " rows" : "") +
                           (st.flip_u && st.flip_v ? " and" : "") + (st.flip_v ? " columns" : "") +
                           "; the origin is that of the first voxel after it");
    st.frames = std::move(frames);
    return st;
}

// ---------------- the volume ----------------

// One reading thread's share of the volume's summaries: the range of the slices it placed, the maximum along the
// slices of every pixel over them, and what it counted; merged once every slice is coded.
struct Share {
    int16_t lo = std::numeric_limits<int16_t>::max(), hi = std::numeric_limits<int16_t>::min();
    int64_t clamped = 0;
    int64_t inverted = 0;  // MONOCHROME1 slices
    std::vector<int16_t> mipz;
    // one slice's coded image, room for the worst a coding takes: left uninitialised, so that only the pages a
    // slice's code fills are ever taken (a CT slice codes to about a byte a pixel, a third of that room)
    std::unique_ptr<unsigned char[]> coded;
};

// The volume's summaries (its range and projections); its slices themselves go to the CT file as they are coded,
// never held whole. The maximum along the slices is the reading threads' own, merged once they are done.
struct Volume {
    int32_t nx = 0, ny = 0, nz = 0;
    std::vector<int16_t> mipx, mipy, mipz;
    int16_t lo = std::numeric_limits<int16_t>::max(), hi = std::numeric_limits<int16_t>::min();
    int64_t clamped = 0;
    int64_t inverted = 0;

    // The bytes the volume takes with its projections.
    static uint64_t bytes(int32_t x, int32_t y, int32_t z) {
        const uint64_t px = static_cast<uint64_t>(x) * static_cast<uint64_t>(y);
        return 2 * (px * static_cast<uint64_t>(z) + static_cast<uint64_t>(y + x) * static_cast<uint64_t>(z) + px);
    }
    void allocate(int32_t x, int32_t y, int32_t z) {
        nx = x;
        ny = y;
        nz = z;
        mipx.resize(static_cast<size_t>(ny) * static_cast<size_t>(nz));
        mipy.resize(static_cast<size_t>(nx) * static_cast<size_t>(nz));
        mipz.clear();  // taken over from the reading threads (merge)
    }

    // The projections of slice k's values p: into the slice's own rows of the side projections, into the share's
    // range and into its maximum along the slices.
    void project(int32_t k, const int16_t* p, Share& sh) {
        int16_t* ax = mipx.data() + static_cast<size_t>(k) * static_cast<size_t>(ny);
        int16_t* ay = mipy.data() + static_cast<size_t>(k) * static_cast<size_t>(nx);
        int16_t* az = sh.mipz.data();
        std::fill(ay, ay + nx, std::numeric_limits<int16_t>::min());
        int16_t l = sh.lo, h = sh.hi;
        for (int32_t j = 0; j < ny; ++j) {
            const int16_t* r = p + static_cast<size_t>(j) * static_cast<size_t>(nx);
            int16_t* azr = az + static_cast<size_t>(j) * static_cast<size_t>(nx);
            int16_t m = std::numeric_limits<int16_t>::min();
            for (int32_t i = 0; i < nx; ++i) {
                const int16_t v = r[i];
                m = std::max(m, v);
                l = std::min(l, v);
                ay[i] = std::max(ay[i], v);
                azr[i] = std::max(azr[i], v);
            }
            ax[j] = m;
            h = std::max(h, m);
        }
        sh.lo = l;
        sh.hi = h;
    }

    // A share merged in; its maximum along the slices is taken over by the first (no second copy of it).
    void merge(Share& sh) {
        lo = std::min(lo, sh.lo);
        hi = std::max(hi, sh.hi);
        clamped += sh.clamped;
        inverted += sh.inverted;
        if (mipz.empty()) {
            mipz = std::move(sh.mipz);
            sh.mipz.clear();
            return;
        }
        for (size_t i = 0; i < sh.mipz.size(); ++i) mipz[i] = std::max(mipz[i], sh.mipz[i]);
    }
};

// The coded slices into the CT file in slice order, whatever order the threads code them in: a slice in its turn
// is written from its coder's buffer, one that comes before its turn waits as a copy until every slice before it
// is written. One thread writes at a time. The first write that fails is kept (with its errno) and ends the writing.
class SliceQueue {
public:
    SliceQueue(kz::CtmSliceWriter& out, int32_t nz)
        : out_(out), waiting_(static_cast<size_t>(nz)), ready_(static_cast<size_t>(nz), 0) {}
    void put(int32_t k, const unsigned char* coded, int32_t len) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (writing_ || static_cast<size_t>(k) != next_) {
            // the thread that writes takes it up when its turn comes
            waiting_[static_cast<size_t>(k)].assign(coded, coded + len);
            ready_[static_cast<size_t>(k)] = 1;
            return;
        }
        writing_ = true;
        ++next_;
        write(lock, coded, len);
        while (!failed_ && next_ < ready_.size() && ready_[next_]) {
            std::vector<unsigned char> slice = std::move(waiting_[next_]);
            ++next_;
            write(lock, slice.data(), static_cast<int32_t>(slice.size()));
        }
        writing_ = false;
    }
    // Every slice written; else the errno of the failed write (0 when there was none or the slices are missing).
    bool whole(int& error) const {
        error = error_;
        return !failed_ && next_ == ready_.size();
    }

private:
    // One slice written with the queue unlocked meanwhile.
    void write(std::unique_lock<std::mutex>& lock, const unsigned char* coded, int32_t len) {
        lock.unlock();
        errno = 0;
        const bool ok = out_.put(coded, len);
        const int error = errno;
        lock.lock();
        if (!ok && !failed_) failed_ = true, error_ = error;
    }

    kz::CtmSliceWriter& out_;
    std::mutex mutex_;
    std::vector<std::vector<unsigned char>> waiting_;
    std::vector<char> ready_;
    size_t next_ = 0;
    bool writing_ = false, failed_ = false;
    int error_ = 0;
};

// MONOCHROME1 shows its lowest value brightest: the stored samples of frame `frame` are turned end for end within
// their range, so that the volume's values rise with what the viewer shows as brighter; by the frame's own rescale
// where the frames have their own, as the reader rescaled them.
int64_t invert_monochrome1(const KdicomImage& im, size_t frame, int16_t* p, size_t n) {
    const int32_t bits = std::clamp(im.bits_stored > 0 ? im.bits_stored : im.bits_allocated, 1, 16);
    const double lo = im.pixel_representation ? -std::ldexp(1.0, bits - 1) : 0.0;
    const double hi = im.pixel_representation ? std::ldexp(1.0, bits - 1) - 1 : std::ldexp(1.0, bits) - 1;
    const bool own = im.frame_rescale.size() >= 2 * (frame + 1);
    const double frame_slope = own ? im.frame_rescale[2 * frame] : im.rescale_slope;
    const double intercept = own ? im.frame_rescale[2 * frame + 1] : im.rescale_intercept;
    const double slope = frame_slope != 0 ? frame_slope : 1.0;
    const double c = slope * (lo + hi) + 2.0 * intercept;
    int64_t clamped = 0;
    for (size_t i = 0; i < n; ++i) {
        const double v = std::nearbyint(c - p[i]);
        if (v < -32768.0 || v > 32767.0) ++clamped;
        p[i] = static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
    }
    return clamped;
}

void copy_text(char* dst, size_t n, const char* src) {
    std::memset(dst, 0, n);
    std::memcpy(dst, src, ::strnlen(src, n - 1));
}

// ---------------- the files written ----------------

// The CT file's record: the volume's geometry, range and projections (its slices are coded apart).
PRJform_ctm ctm_record(Volume& vol, const Stack& st, std::vector<double>& dk) {
    dk.resize(st.frames.size());
    for (size_t k = 0; k < dk.size(); ++k) dk[k] = st.frames[k].s;
    PRJform_ctm c{};
    copy_text(c.magic, sizeof c.magic, "CTM120");
    c.dims[0] = vol.nx;
    c.dims[1] = vol.ny;
    c.dims[2] = vol.nz;
    c.origin[0] = st.origin[0];
    c.origin[1] = st.origin[1];
    c.dij[0] = st.dx;
    c.dij[1] = st.dy;
    c.dk = dk.data();
    c.iminmax[1] = vol.nx - 1;
    c.jminmax[1] = vol.ny - 1;
    c.kminmax[1] = vol.nz - 1;
    c.signed_ = 1;
    c.mmxval[0] = vol.lo;
    c.mmxval[1] = vol.hi;
    c.mipx = vol.mipx.data();
    c.mipy = vol.mipy.data();
    c.mipz = vol.mipz.data();
    return c;
}

int write_pai(const std::string& path, const std::vector<File>& files, const Stack& st, int32_t filter) {
    const File& first = files[st.frames[0].file];
    const KdicomImage& im = first.im;
    std::vector<double> thick, position;
    for (const Frame& f : st.frames) {
        // each slice its own frame's thickness where a multi-frame file gives one per frame
        const KdicomImage& of = files[f.file].im;
        thick.push_back(of.frame_thickness.size() > static_cast<size_t>(f.frame)
                            ? of.frame_thickness[static_cast<size_t>(f.frame)]
                            : of.slice_thickness);
        position.push_back(f.s);
    }
    PRJform_pai p{};
    p.intype = 1;
    p.filtflags = filter;
    copy_text(p.sopuid, sizeof p.sopuid, im.series_uid);
    p.nslice = static_cast<int32_t>(st.frames.size());
    copy_text(p.ptname, sizeof p.ptname, im.patient_name);
    copy_text(p.ptid, sizeof p.ptid, im.patient_id);
    p.ptage = im.age;
    p.ptsex = im.sex;
    copy_text(p.ptbirthd, sizeof p.ptbirthd, im.birth_date);
    copy_text(p.stdate, sizeof p.stdate, im.study_date);
    copy_text(p.sthost, sizeof p.sthost, im.institution);
    copy_text(p.stname, sizeof p.stname, im.physician);
    copy_text(p.maker, sizeof p.maker, im.manufacturer);
    copy_text(p.mseries, sizeof p.mseries, im.kernel);
    p.radvoltage = im.kvp;
    p.radtime = im.exposure_time;
    p.radampere = im.tube_current;
    p.radamount = im.tube_current * im.exposure_time / 1000.0;
    p.radpower = im.generator_power;
    p.tiltdeg = im.gantry_tilt;
    p.pixelx = st.dx;
    p.pixely = st.dy;
    p.thick = thick.data();
    p.position = position.data();
    p.imrow = im.rows;
    p.imclm = im.columns;
    p.imbitalc = im.bits_allocated;
    p.imbitstr = im.bits_stored;
    p.imhibit = im.high_bit;
    p.imrsclin = im.rescale_intercept;
    p.imrsclsl = im.rescale_slope;
    p.pix_repre = im.pixel_representation;
    return KZforms_write_pai(path.c_str(), &p);
}

int write_sys(const std::string& existing, const std::string& path) {
    PRJform_sys sys{};
    if (KZforms_read_system(existing.c_str(), &sys) != 1) {
        sys = PRJform_sys{};
        copy_text(sys.magic, sizeof sys.magic, "SYS130");
    }
    sys.flags[fs_sys_idx] = 1;
    sys.flags[fs_pai_idx] = 1;
    sys.flags[fs_ctm_idx] = 1;
    return KZforms_write_system(path.c_str(), &sys);
}

// The new files under temporary names beside their targets, each named by its target's rule (what a run killed
// before they were put in place leaves is found and removed by the next, see finish_earlier); removed unless they
// were put in place.
struct Staged {
    std::vector<std::pair<std::string, std::string>> files;  // staged, target
    bool placed = false;
    ~Staged() {
        if (!placed)
            for (const auto& f : files) std::remove(f.first.c_str());
    }
    const std::string& add(const std::string& target) {
        std::string name;
        if (!kz::make_temp_beside(target, kz::kTempTag, name))
            throw Refusal{"cannot write " + target + ": " + std::strerror(errno)};
        files.emplace_back(name, target);
        return files.back().first;
    }
};

// The system's reason for the failed write of a file: what the writer met (errno), or that it failed.
std::string write_failure(const std::string& file, int error) {
    return "cannot write " + file + ": " + (error ? std::strerror(error) : "the writer failed");
}

void tag(std::ostream& out, const char* word, long value) { out << "##$$ExIf " << word << " " << value << "\n" << std::flush; }

// What a run killed while it put its files in place, or before, left beside the base name: a replacement it had
// begun is finished (all new files, or the old ones), its staged files removed; as every run does first, and as
// external_if does before it starts one.
void finish_earlier(const std::string& base, kz::tools::ToolLog& log) {
    const std::string sys = base + ".sys";
    switch (kz::recover_project_save(sys)) {
        case kz::SaveRecovery::Completed: log.line("an earlier run's files under " + base + " put in place"); break;
        case kz::SaveRecovery::RolledBack: log.line("an earlier run's unfinished files under " + base + " undone"); break;
        case kz::SaveRecovery::Failed:
            throw Refusal{"an earlier replacement of the files under " + base + " cannot be finished: nothing written"};
        case kz::SaveRecovery::None: break;
    }
}

int32_t parse_filter(const std::string& filter) {
    int32_t flags = 0;
    if (filter.size() < 2 || filter[0] != 'F' ||
        std::from_chars(filter.data() + 1, filter.data() + filter.size(), flags).ptr != filter.data() + filter.size())
        throw Refusal{"the filter argument \"" + filter + "\" is not F and a number"};
    return flags;
}

void convert(const std::vector<std::string>& args, std::ostream& out, const Hooks& hooks, kz::tools::ToolLog& log) {
    const std::string base = args[1];
    finish_earlier(base, log);
    // what the decoding programs of a run that was killed outright left in TMPDIR goes before this run's start
    if (const int dead = KZdicom_remove_dead_temp_folders(); dead > 0)
        log.line("removed " + counted(dead, "temporary folder", "temporary folders") +
                 " of decoding programs that a killed run left in TMPDIR");
    const int32_t flags = parse_filter(args[3]);
    const std::vector<std::string> paths = read_list(args[0]);
    log.line("list " + args[0] + ": " + counted(static_cast<long long>(paths.size()), "file", "files"));
    tag(out, "mess", 0);

    // the headers: every file that cannot be used is named in the log
    std::vector<File> files(paths.size());
    std::vector<std::string> refused;
    // read on every thread, each file's own; the refusals then named in the list's order
    std::vector<std::string> header_why(paths.size());
    kz::run_parts(static_cast<int>(std::clamp<int64_t>(std::min<int64_t>(kz::thread_count(), static_cast<int64_t>(paths.size())), 1, 1 << 16)),
                  static_cast<int64_t>(paths.size()), [&](int64_t from, int64_t to, int) {
                      for (int64_t k = from; k < to; ++k) {
                          const size_t i = static_cast<size_t>(k);
                          files[i].path = paths[i];
                          try {
                              header_why[i] = read_header(files[i]);
                          } catch (const std::exception& e) {
                              header_why[i] = std::string("cannot be read: ") + e.what();
                          }
                      }
                  });
    for (size_t k = 0; k < paths.size(); ++k)
        if (!header_why[k].empty()) refused.push_back(paths[k] + " " + header_why[k]);
    if (!refused.empty()) {
        for (const std::string& r : refused) log.line("refused: " + r);
        throw Refusal{refused.front()};
    }
    // the series the list holds, and what each file holds against the first
    std::vector<std::pair<std::string, size_t>> series;
    for (const File& f : files) {
        auto it = std::find_if(series.begin(), series.end(), [&](const auto& s) { return s.first == f.im.series_uid; });
        if (it == series.end())
            series.emplace_back(f.im.series_uid, 1);
        else
            ++it->second;
    }
    for (const auto& s : series)
        log.line("series " + (s.first.empty() ? std::string("(no Series Instance UID)") : s.first) + ": " +
                 counted(s.second, "file", "files"));
    const File& first = files[0];
    std::vector<Frame> frames;
    for (size_t k = 0; k < files.size(); ++k) {
        const File& f = files[k];
        std::string why;
        if (std::string(f.im.series_uid) != first.im.series_uid)
            why = "belongs to series " + std::string(f.im.series_uid) + ", not " + first.im.series_uid + " of " +
                  first.path + " (the list holds " + std::to_string(series.size()) + " series)";
        else if (f.im.columns != first.im.columns || f.im.rows != first.im.rows)
            why = "is " + std::to_string(f.im.columns) + " x " + std::to_string(f.im.rows) + " pixels, not " +
                  std::to_string(first.im.columns) + " x " + std::to_string(first.im.rows) + " as " + first.path;
        else if (std::string(f.im.photometric) != first.im.photometric)
            why = "is " + std::string(f.im.photometric) + ", not " + first.im.photometric + " as " + first.path;
        else if (std::abs(f.spacing[0] - first.spacing[0]) > 1e-4 * first.spacing[0] ||
                 std::abs(f.spacing[1] - first.spacing[1]) > 1e-4 * first.spacing[1])
            why = "has pixels of " + num(f.spacing[1]) + " x " + num(f.spacing[0]) + " mm, not " +
                  num(first.spacing[1]) + " x " + num(first.spacing[0]) + " mm as " + first.path;
        else
            why = file_frames(f, k, frames);
        if (!why.empty()) refused.push_back(f.path + " " + why);
    }
    if (!refused.empty()) {
        for (const std::string& r : refused) log.line("refused: " + r);
        throw Refusal{refused.front()};
    }
    if (!first.spacing_found) log.line("no Pixel Spacing in " + first.path + ": 1 mm taken");

    Stack st;
    try {
        st = order_stack(files, std::move(frames));
    } catch (const Refusal& r) {
        log.line("refused: " + r.why);
        throw;
    }
    const int32_t nx = first.im.columns, ny = first.im.rows, nz = static_cast<int32_t>(st.frames.size());
    log.line("series " + std::string(first.im.series_uid) + ": " + counted(nz, "slice", "slices") + " of " +
             std::to_string(nx) + " x " + std::to_string(ny) + " pixels of " + num(st.dx) + " x " + num(st.dy) +
             " mm, " + (first.im.photometric[0] ? first.im.photometric : "no Photometric Interpretation"));
    log.line("  slices " + num(st.spacing) + " mm apart from " + num(st.frames.front().s) + " to " +
             num(st.frames.back().s) + " mm along " + vec_text(st.w) + ", first " + frame_name(files, st.frames[0]));
    for (const std::string& n : st.notes) log.line("  " + n);

    // the pixels, file by file on every reading thread, into the slots their frames were given
    const size_t px = static_cast<size_t>(nx) * static_cast<size_t>(ny);
    size_t most_frames = 1;
    for (const File& f : files) most_frames = std::max<size_t>(most_frames, static_cast<size_t>(std::max<int32_t>(f.im.nframes, 1)));
    // each reading thread holds about four times a file's pixels while it decodes one (the decoded samples, the
    // values, its maximum along the slices and its coded slice, kept for the next file): as many threads as keep
    // that within a fifth of the volume
    const uint64_t per_thread = 4 * 2 * static_cast<uint64_t>(px) * most_frames;
    const int64_t by_memory = static_cast<int64_t>(Volume::bytes(nx, ny, nz) / 5 / std::max<uint64_t>(per_thread, 1));
    int threads = static_cast<int>(std::clamp<int64_t>(
        std::min<int64_t>({kz::thread_count(), static_cast<int64_t>(files.size()), by_memory}), 1, 1 << 16));
    // JPEG 2000 is decoded in the decoding programs, one for each reading thread. The JPEG 2000 one (without GDCM,
    // some 3 MB) runs one a processor. Without it GDCM's takes every frame, some 10 MB each; its codec takes a frame
    // on two threads nearly twice as fast as on one, so half as many of them keep the processors about as busy
    // (some 10 % slower than one a processor, in half the memory)
    if (threads > 1 && KZdicom_j2k_program().empty() &&
        std::any_of(files.begin(), files.end(), [](const File& f) { return jpeg2000_syntax(f.im.tsyntax); }))
        threads = (threads + 1) / 2;
    // a decoding program's codec takes the processors the reading threads leave it: one or two each when they are
    // about as many as the processors, all of them for one thread
    const int codec_threads = (kz::thread_count() + threads - 1) / threads;
    KZdicom_set_decoder_threads(codec_threads);
    // the volume, and beside it each thread's file of pixels and share of the projections: a series whose headers
    // claim more than the memory this run may take (the machine's, KZ_MEMORY_LIMIT_MB, the address-space limit)
    // is refused before any of it is taken
    const uint64_t bytes = Volume::bytes(nx, ny, nz) + static_cast<uint64_t>(threads) * 2 * px * (most_frames + 1);
    if (!kz::memory_can_hold(bytes))
        throw Refusal{"the series' headers ask for a volume of " + std::to_string(nx) + " x " + std::to_string(ny) +
                      " x " + std::to_string(nz) + " (" + std::to_string(bytes >> 20) +
                      " MB with its projections), more than the memory this run may take"};
    Volume vol;
    try {
        vol.allocate(nx, ny, nz);
    } catch (const std::bad_alloc&) {
        throw Refusal{"no memory for a volume of " + std::to_string(nx) + " x " + std::to_string(ny) + " x " +
                      std::to_string(nz)};
    }
    std::vector<std::vector<int32_t>> slots(files.size());
    for (size_t k = 0; k < st.frames.size(); ++k) {
        std::vector<int32_t>& s = slots[st.frames[k].file];
        if (s.size() <= static_cast<size_t>(st.frames[k].frame)) s.resize(static_cast<size_t>(st.frames[k].frame) + 1, -1);
        s[static_cast<size_t>(st.frames[k].frame)] = static_cast<int32_t>(k);
    }
    // the files in the order of their first slices, so that the slices come about in the order they are written
    std::vector<size_t> order(files.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::vector<int32_t> first_slot(files.size(), nz);
    for (size_t k = 0; k < files.size(); ++k)
        for (const int32_t slot : slots[k]) first_slot[k] = std::min(first_slot[k], slot);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return first_slot[a] < first_slot[b]; });

    // the three files, whole, then under the base name; a folder in the way of one would stop the renames half-way
    for (const char* ext : {".ctm", ".pai", ".sys"})
        if (std::filesystem::is_directory(base + ext)) throw Refusal{base + ext + " is a folder: nothing written"};
    // each written whole under a temporary name beside its target, then all three put in place as one step: a
    // journal names every rename before the first, so that a run killed at any point leaves the old files or the
    // new ones (the next run finishes what the journal names); the CT file's slices are written as they are coded
    Staged staged;
    const std::string t_ctm = staged.add(base + ".ctm"), t_pai = staged.add(base + ".pai"), t_sys = staged.add(base + ".sys");
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> ctm_file(std::fopen(t_ctm.c_str(), "wb"), &std::fclose);
    if (!ctm_file) throw Refusal{write_failure(base + ".ctm", errno)};
    std::vector<double> dk;
    kz::CtmSliceWriter ctm_out;
    errno = 0;
    if (!ctm_out.begin(ctm_file.get(), ctm_record(vol, st, dk))) throw Refusal{write_failure(base + ".ctm", errno)};
    SliceQueue queue(ctm_out, nz);

    std::vector<std::pair<std::string, std::string>> how;  // transfer syntax, decoder: files
    std::vector<std::pair<size_t, std::string>> codec_notes;  // file, what its decoding program's codec said
    std::vector<size_t> how_count;
    std::vector<Share> shares(static_cast<size_t>(threads));
    std::mutex mutex;  // the progress, the decoders' count and the refusal
    int32_t done = 0;
    std::atomic<size_t> next{0};
    // the refusal of the first file in the list's order that cannot be used, whatever thread met it first
    std::atomic<size_t> first_bad{files.size()};
    std::string bad_why, bad_log;
    auto refuse_file = [&](size_t k, const std::string& why, const std::string& logged) {
        std::lock_guard<std::mutex> lock(mutex);
        if (k >= first_bad.load()) return;
        first_bad.store(k);
        bad_why = why;
        bad_log = logged;
    };
    auto place = [&](size_t k, Share& sh) {
        File& f = files[k];
        KdicomImage im;
        if (KZdicom_read_fileinfo(f.folder.c_str(), f.name.c_str(), &im, 1) != 1) {
            // the reader's reason where it gives one; "cut short or damaged" only where it gives none
            const std::string why =
                f.path + " " +
                (native_syntax(f.im.tsyntax) ? std::string("has pixel data that cannot be read")
                                             : std::string("has ") + syntax_name(f.im.tsyntax) + " pixel data that cannot be decoded") +
                (im.reason[0] ? std::string(": ") + im.reason
                              : native_syntax(f.im.tsyntax) ? std::string(" (cut short or damaged)") : std::string());
            refuse_file(k, why, why + " [" + (f.im.tsyntax[0] ? f.im.tsyntax : "no transfer syntax") + "]");
            return;
        }
        const size_t want = px * slots[k].size();
        if (im.pixels.size() != want) {
            const std::string why = f.path + " decoded to " + std::to_string(im.pixels.size()) +
                                    " samples where its header asks for " + std::to_string(want);
            refuse_file(k, why, why);
            return;
        }
        const bool mono1 = std::strcmp(im.photometric, "MONOCHROME1") == 0;
        if (sh.mipz.empty()) sh.mipz.assign(px, std::numeric_limits<int16_t>::min());
        if (!sh.coded) sh.coded.reset(new unsigned char[kz::CtmSliceWriter::coded_most(nx, ny)]);
        for (size_t fr = 0; fr < slots[k].size(); ++fr) {
            int16_t* values = im.pixels.data() + fr * px;
            if (mono1) {
                sh.clamped += invert_monochrome1(im, fr, values, px);
                ++sh.inverted;
            }
            vol.project(slots[k][fr], values, sh);
            // a refused run writes nothing more
            if (first_bad.load() < files.size()) continue;
            const int32_t len = kz::CtmSliceWriter::code(nx, ny, 1, values, sh.coded.get());
            queue.put(slots[k][fr], sh.coded.get(), len);
        }
        sh.clamped += im.clamped;
        std::lock_guard<std::mutex> lock(mutex);
        if (im.codec_notes[0]) codec_notes.emplace_back(k, im.codec_notes);
        const std::pair<std::string, std::string> h{im.tsyntax, im.decoder};
        auto it = std::find(how.begin(), how.end(), h);
        if (it == how.end()) {
            how.push_back(h);
            how_count.push_back(1);
        } else {
            ++how_count[static_cast<size_t>(it - how.begin())];
        }
        done += static_cast<int32_t>(slots[k].size());
        tag(out, "proc", static_cast<long>(static_cast<int64_t>(done) * 100 / nz));
        if (hooks.after_file) hooks.after_file();
    };
    kz::run_parts(threads, threads, [&](int64_t, int64_t, int part) {
        Share& sh = shares[static_cast<size_t>(part)];
        // every file before a refused one in the list's order is still read, so that the refusal is that of the
        // first such file; those after it have nothing left to find
        for (size_t n; (n = next.fetch_add(1)) < files.size();) {
            const size_t k = order[n];
            if (k >= first_bad.load()) continue;
            try {
                place(k, sh);
            } catch (const std::bad_alloc&) {
                refuse_file(k, "no memory for the pixels of " + files[k].path, "no memory for the pixels of " + files[k].path);
            } catch (const std::exception& e) {
                // nothing may leave a reading thread: the file's refusal instead
                refuse_file(k, files[k].path + ": " + e.what(), files[k].path + ": " + e.what());
            }
        }
    });
    if (first_bad.load() < files.size()) {
        log.line("refused: " + bad_log);
        throw Refusal{bad_why};
    }
    for (Share& sh : shares) vol.merge(sh);
    std::vector<Share>().swap(shares);  // the threads' buffers go before the CT file's projections are coded
    if (vol.mipz.empty()) vol.mipz.assign(px, std::numeric_limits<int16_t>::min());
    for (size_t i = 0; i < how.size(); ++i)
        log.line("  " + counted(how_count[i], "file", "files") + " " + syntax_name(how[i].first) + " [" +
                 (how[i].first.empty() ? "none" : how[i].first) + "], decoded by " +
                 (how[i].second.empty() ? std::string("the reader") : how[i].second));
    log.line("  pixels decoded on " + std::to_string(threads) + (threads == 1 ? " thread" : " threads"));
    if (std::any_of(how.begin(), how.end(), [](const auto& h) { return h.second == "GDCM" || h.second == "OpenJPEG"; }))
        log.line("  each decoding program's codec on " + std::to_string(codec_threads) +
                 (codec_threads == 1 ? " thread" : " threads"));
    // what a codec printed of data it decoded all the same (data it found damaged), in the list's order
    std::sort(codec_notes.begin(), codec_notes.end());
    for (const auto& [k, note] : codec_notes) log.line("  " + files[k].path + ": its codec says: " + note);
    if (vol.inverted) log.line("  MONOCHROME1: " + counted(vol.inverted, "slice", "slices") + " inverted within their stored range");
    log.line("  " + std::to_string(vol.clamped) + " values beyond the CT file's range (-32768 to 32767) clamped");

    int error = 0;
    if (!queue.whole(error)) throw Refusal{write_failure(base + ".ctm", error)};
    errno = 0;
    bool ctm_whole = ctm_out.end(ctm_record(vol, st, dk));
    if (!ctm_whole) error = errno;
    if (std::fclose(ctm_file.release()) != 0 && ctm_whole) ctm_whole = false, error = errno;
    if (!ctm_whole) throw Refusal{write_failure(base + ".ctm", error)};
    errno = 0;
    if (write_pai(t_pai, files, st, flags) != 1) throw Refusal{write_failure(base + ".pai", errno)};
    errno = 0;
    if (write_sys(base + ".sys", t_sys) != 1) throw Refusal{write_failure(base + ".sys", errno)};
    kz::FileFailure failure;
    if (kz::project_put_journaled(staged.files, (base + ".sys").c_str(), &failure) != 1)
        throw Refusal{"cannot put the files under " + base + " in place: " + failure.file + ": " +
                      (failure.error ? std::strerror(failure.error) : "it cannot be replaced")};
    staged.placed = true;
    log.line("CT volume " + base + ".ctm: " + std::to_string(nx) + " x " + std::to_string(ny) + " x " +
             std::to_string(nz) + ", origin (" + num(st.origin[0]) + ", " + num(st.origin[1]) + ") mm, CT values " +
             std::to_string(vol.lo) + " to " + std::to_string(vol.hi));
}

}  // namespace

int run(int argc, const char* const* argv, std::ostream& out, const Hooks& hooks) {
    // in the work folder, the current one; written line by line, so a run that is killed leaves what it did
    kz::tools::ToolLog log("scanlink");
    log.open("scanlink.log", kz::tools::ToolLog::Open::Replace);
    try {
        if (argc != 6) throw Refusal{"five arguments expected (list, base, information folder, filter, list in the work folder)"};
        const std::vector<std::string> args(argv + 1, argv + argc);
        convert(args, out, hooks, log);
    } catch (const Refusal& r) {
        log.line("failed: " + r.why);
        std::fprintf(stderr, "scanlink: %s\n", r.why.c_str());
        tag(out, "end", -1);
        return 1;
    } catch (const std::exception& e) {
        log.line(std::string("failed: ") + e.what());
        std::fprintf(stderr, "scanlink: %s\n", e.what());
        tag(out, "end", -1);
        return 1;
    }
    tag(out, "end", 0);
    return 0;
}

}  // namespace kz::scanlink
