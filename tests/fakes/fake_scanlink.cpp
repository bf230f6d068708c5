// A stand-in for the outside DICOM interface: turns the DICOM list file that read_dicom writes into the working
// project's CT volume, patient and system files.
//
// Arguments (one each, as the launcher passes them):
//   1  LIST     the DICOM list file: "# VXdicom-list_V60", "FILE-NUM n", then n paths (LF or CR LF line ends)
//   2  BASE     the working base path without extension
//   3  INFO     the information folder (taken, not read)
//   4  FILTER   "F<number>", the filter flags (kept in the patient file)
//   5  OUTLIST  the path of "scanlink.lst" in the work folder (taken, not written: normally LIST itself)
// Every listed file is read with the program's own DICOM reader; the slices keep the list's order.
//
// Files written, each through the project's record writers:
//   BASE.ctm  CTM120: the slices in list order, slice positions from the z of Image Position (Patient), pixel
//             size from Pixel Spacing (0028,0030) (column spacing as x, row spacing as y), the whole volume as
//             crop box, signed values, projections of the maxima
//   BASE.pai  PAI5.2: the first slice's patient, study and acquisition values, per slice thickness and z
//   BASE.sys  SYS130 with the flags of the system, patient and CT files set (an existing one keeps its others)
// Each run also appends to "<program path>.args": "cwd=" and the current folder, one argument per line, "--".
//
// Lines on standard output: "##$$ExIf mess 0" at the start, "##$$ExIf proc P" after each slice (P percent),
// and "##$$ExIf end 0" after the files are written. A wrong command line, a malformed list, a listed file that
// cannot be read as an image, slices of different sizes or a failed write print "##$$ExIf end -1", write
// nothing more and end with 1.
//
// Plan ("<program path>.plan" beside the program or the file named by KZ_FAKE_PLAN; none: a plain run), one
// command a line, blank lines and '#' lines skipped; the commands run in order before the conversion:
//   print TEXT      TEXT and a line end on standard output
//   sleep MS        wait MS milliseconds
//   slice_wait MS   wait MS milliseconds after each slice (a run that can be stopped half-way)
//   fail CODE       print "##$$ExIf end CODE", write nothing and end with 1
//   exit CODE       end with CODE after a successful conversion (the end line stays "end 0")
//   signal          end by SIGKILL of itself
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "forms/KZforms.h"
#include "forms/KZforms_ctm.h"
#include "forms/KZforms_pai.h"
#include "dicom/KZdicom.h"

#include "fake_args.h"

namespace {

struct Plan {
    long slice_wait_ms = 0;
    int exit_code = 0;
};

struct Slice {
    KdicomImage image;
    double spacing[2] = {1.0, 1.0};  // row spacing, column spacing
    std::string uid;
};

void sleep_ms(long ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void tag(const char* word, long value) { std::cout << "##$$ExIf " << word << " " << value << "\n" << std::flush; }

int failed(const std::string& why) {
    std::cerr << "fake_scanlink: " << why << "\n";
    tag("end", -1);
    return 1;
}

// Runs the plan's commands; false when the run ends here (*code then holds the end code).
bool run_plan(const std::string& path, Plan& plan, int* code) {
    std::ifstream in(path);
    std::string line;
    while (in && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream is(line);
        std::string cmd, rest;
        is >> cmd;
        std::getline(is, rest);
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        if (cmd == "print") {
            std::cout << rest << "\n" << std::flush;
        } else if (cmd == "sleep") {
            sleep_ms(std::atol(rest.c_str()));
        } else if (cmd == "slice_wait") {
            plan.slice_wait_ms = std::atol(rest.c_str());
        } else if (cmd == "fail") {
            tag("end", std::atol(rest.c_str()));
            *code = 1;
            return false;
        } else if (cmd == "exit") {
            plan.exit_code = std::atoi(rest.c_str());
        } else if (cmd == "signal") {
            std::cout << std::flush;
            kill(getpid(), SIGKILL);
        }
    }
    return true;
}

// The list's paths; false when it is not a list as read_dicom writes it.
bool read_list(const std::string& path, std::vector<std::string>& paths) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    if (lines.size() < 2 || lines[0] != "# VXdicom-list_V60" || lines[1].rfind("FILE-NUM ", 0) != 0) return false;
    const std::string count = lines[1].substr(9);
    long n = -1;
    const auto r = std::from_chars(count.data(), count.data() + count.size(), n);
    if (r.ec != std::errc() || r.ptr != count.data() + count.size() || n < 1 ||
        static_cast<size_t>(n) > lines.size() - 2)
        return false;
    paths.assign(lines.begin() + 2, lines.begin() + 2 + n);
    for (size_t i = 2 + static_cast<size_t>(n); i < lines.size(); ++i)
        if (!lines[i].empty()) return false;  // nothing follows the last path
    return std::none_of(paths.begin(), paths.end(), [](const std::string& p) { return p.empty(); });
}

bool parse_ds(const std::string& text, double& v) {
    const char* b = text.data();
    const char* e = b + text.size();
    while (b < e && *b == ' ') ++b;
    const auto r = std::from_chars(b, e, v);
    return r.ec == std::errc();
}

// Pixel Spacing (0028,0030), read element by element with the reader's own calls; 1 mm when the file has none.
void read_pixel_spacing(const std::string& path, Slice& s) {
    uint8_t mode = 0;
    char uid[KZ_DICOM_NAME_LEN] = "", ts[256] = "";
    if (KZdicom_check_format(path.c_str(), &mode, uid, KZ_DICOM_NAME_LEN, ts) < 0) return;
    s.uid = uid;
    kz::BinReader f;
    if (!f.open(path)) return;
    const uint64_t start = (mode & (KZ_DICOM_IMPLICIT | KZ_DICOM_EXPLICIT)) ? 132 : 0;
    if (start > f.size() || !f.seek(start)) return;
    for (;;) {
        uint16_t g = 0, e = 0;
        uint32_t len = 0;
        char vr[2];
        if (KZdicom_read_tag_head_vr(f, mode, &g, &e, &len, vr) != 1 || g == 0x7FE0) return;
        if (g == 0x0028 && e == 0x0030 && len != KZ_DICOM_UNDEFINED) {
            char text[128];
            if (KZdicom_read_value(f, len, sizeof text, text) != 1) return;
            const std::string t = text;
            const size_t sep = t.find('\\');
            double row = 0, col = 0;
            if (sep != std::string::npos && parse_ds(t.substr(0, sep), row) && parse_ds(t.substr(sep + 1), col) &&
                row > 0 && col > 0) {
                s.spacing[0] = row;
                s.spacing[1] = col;
            }
            return;
        }
        if (KZdicom_skip_value(f, mode, g, e, len, vr) != 1) return;
    }
}

bool read_slice(const std::string& path, Slice& s) {
    const size_t sep = path.find_last_of("/\\");
    const std::string folder = sep == std::string::npos ? "." : path.substr(0, sep);
    const std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
    KZdicom_image_init(&s.image);
    if (KZdicom_read_fileinfo(folder.c_str(), name.c_str(), &s.image, 1) != 1) return false;
    if (s.image.columns < 1 || s.image.rows < 1 ||
        s.image.pixels.size() != static_cast<size_t>(s.image.columns) * static_cast<size_t>(s.image.rows))
        return false;
    read_pixel_spacing(path, s);
    return true;
}

void copy_text(char* dst, size_t n, const char* src) {
    std::memset(dst, 0, n);
    std::strncpy(dst, src, n - 1);
}

int write_ctm(const std::string& path, const std::vector<Slice>& slices) {
    const KdicomImage& first = slices[0].image;
    const int32_t nx = first.columns, ny = first.rows, nz = static_cast<int32_t>(slices.size());
    const size_t px = static_cast<size_t>(nx) * static_cast<size_t>(ny);
    std::vector<int16_t> volume(px * static_cast<size_t>(nz));
    std::vector<double> dk(static_cast<size_t>(nz));
    std::vector<int16_t> mipx(static_cast<size_t>(ny) * nz, std::numeric_limits<int16_t>::min());
    std::vector<int16_t> mipy(static_cast<size_t>(nx) * nz, std::numeric_limits<int16_t>::min());
    std::vector<int16_t> mipz(px, std::numeric_limits<int16_t>::min());
    int16_t lo = std::numeric_limits<int16_t>::max(), hi = std::numeric_limits<int16_t>::min();
    for (int32_t k = 0; k < nz; ++k) {
        const std::vector<int16_t>& p = slices[static_cast<size_t>(k)].image.pixels;
        std::copy(p.begin(), p.end(), volume.begin() + static_cast<std::ptrdiff_t>(px * k));
        dk[static_cast<size_t>(k)] = slices[static_cast<size_t>(k)].image.position[2];
        for (int32_t j = 0; j < ny; ++j)
            for (int32_t i = 0; i < nx; ++i) {
                const int16_t v = p[static_cast<size_t>(j) * nx + i];
                lo = std::min(lo, v);
                hi = std::max(hi, v);
                int16_t& ax = mipx[static_cast<size_t>(k) * ny + j];
                int16_t& ay = mipy[static_cast<size_t>(k) * nx + i];
                int16_t& az = mipz[static_cast<size_t>(j) * nx + i];
                ax = std::max(ax, v);
                ay = std::max(ay, v);
                az = std::max(az, v);
            }
    }
    PRJform_ctm c{};
    copy_text(c.magic, sizeof c.magic, "CTM120");
    c.dims[0] = nx;
    c.dims[1] = ny;
    c.dims[2] = nz;
    c.origin[0] = first.position[0];
    c.origin[1] = first.position[1];
    c.dij[0] = slices[0].spacing[1];
    c.dij[1] = slices[0].spacing[0];
    c.dk = dk.data();
    c.iminmax[1] = nx - 1;
    c.jminmax[1] = ny - 1;
    c.kminmax[1] = nz - 1;
    c.signed_ = 1;
    c.mmxval[0] = lo;
    c.mmxval[1] = hi;
    c.volume = volume.data();
    c.mipx = mipx.data();
    c.mipy = mipy.data();
    c.mipz = mipz.data();
    return KZforms_write_ctm(path.c_str(), &c);
}

int write_pai(const std::string& path, const std::vector<Slice>& slices, int32_t filter) {
    const KdicomImage& im = slices[0].image;
    std::vector<double> thick, position;
    for (const Slice& s : slices) {
        thick.push_back(s.image.slice_thickness);
        position.push_back(s.image.position[2]);
    }
    PRJform_pai p{};
    p.intype = 1;
    p.filtflags = filter;
    copy_text(p.sopuid, sizeof p.sopuid, slices[0].uid.c_str());
    p.nslice = static_cast<int32_t>(slices.size());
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
    p.pixelx = slices[0].spacing[1];
    p.pixely = slices[0].spacing[0];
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

int write_sys(const std::string& path) {
    PRJform_sys sys{};
    if (KZforms_read_system(path.c_str(), &sys) != 1) {
        sys = PRJform_sys{};
        copy_text(sys.magic, sizeof sys.magic, "SYS130");
    }
    sys.flags[fs_sys_idx] = 1;
    sys.flags[fs_pai_idx] = 1;
    sys.flags[fs_ctm_idx] = 1;
    return KZforms_write_system(path.c_str(), &sys);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string self = argv[0];
    fake_record_args(self, argc, argv);
    Plan plan;
    const char* env = std::getenv("KZ_FAKE_PLAN");
    int code = 0;
    if (!run_plan(env && *env ? env : self + ".plan", plan, &code)) return code;

    if (argc != 6) return failed("five arguments expected");
    const std::string filter = argv[4];
    int32_t flags = 0;
    if (filter.size() < 2 || filter[0] != 'F' ||
        std::from_chars(filter.data() + 1, filter.data() + filter.size(), flags).ptr != filter.data() + filter.size())
        return failed("filter argument " + filter);
    std::vector<std::string> paths;
    if (!read_list(argv[1], paths)) return failed(std::string("malformed list ") + argv[1]);

    tag("mess", 0);
    std::vector<Slice> slices(paths.size());
    for (size_t k = 0; k < paths.size(); ++k) {
        if (!read_slice(paths[k], slices[k])) return failed("cannot read " + paths[k]);
        if (slices[k].image.columns != slices[0].image.columns || slices[k].image.rows != slices[0].image.rows)
            return failed("slice size differs: " + paths[k]);
        tag("proc", static_cast<long>((k + 1) * 100 / paths.size()));
        if (plan.slice_wait_ms > 0) sleep_ms(plan.slice_wait_ms);
    }
    const std::string base = argv[2];
    if (write_ctm(base + ".ctm", slices) != 1) return failed("cannot write " + base + ".ctm");
    if (write_pai(base + ".pai", slices, flags) != 1) return failed("cannot write " + base + ".pai");
    if (write_sys(base + ".sys") != 1) return failed("cannot write " + base + ".sys");
    for (Slice& s : slices) KZdicom_image_free(&s.image);
    tag("end", 0);
    return plan.exit_code;
}
