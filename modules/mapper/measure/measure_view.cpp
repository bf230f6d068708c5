// The measurement's display step: the information texts of the mode and the markers and lines of the picks.
#include <cstdio>
#include <string>
#include <vector>

#include "geom/KZgeom.h"
#include "ixforms/KZixforms_gpoint.h"
#include "mapper/measure/measure.h"
#include "mapper/measure/measure_stock.h"
#include "misc/KZmisc.h"

using kz::measure::fail;
using kz::measure::kName;
using kz::measure::Stock;

namespace {

// Renders the stored measurement of the current mode as texts, point markers and connecting lines.
// KZfunc_measurement_view initialises the two geometry outputs, reads the values through Stock and
// builds text from one of the two label tables with the line helpers. Texts writes the information
// text and the point list, while Marks collects the geometry of the picks until write hands it
// over. A value whose stored flag or pick count says it is not there yet shows as asterisks. In
// the pick modes the geometry comes last, after both texts have been written.
struct Labels {
    const char *none, *pick1, *pick2, *pick3, *cont, *slice, *cutting, *volume_mode;
    const char *coordinate, *count, *length, *angle, *boundary, *area, *volume;
};

// The initialisers are matched to the members of Labels by position, so a new or moved label must
// change in both tables alike. A missing last entry would compile and leave a null pointer to be
// formatted.
const Labels kEnglish = {"Mode: None",
                         "Mode: 1-pick Measurement",
                         "Mode: 2-pick Measurement",
                         "Mode: 3-pick Measurement",
                         "Mode: Continuous-pick Measurement",
                         "Mode: Slice Measurement",
                         "Mode: Cutting Measurement",
                         "Mode: Volume Measurement",
                         "Coordinate:",
                         "Number of Picked Points:",
                         "Length:",
                         "Angle(deg.):",
                         "Boundary Length:",
                         "Surface Area:",
                         "Volume:"};
const Labels kJapanese = {"モード：計測なし",
                          "モード：１点ピック計測",
                          "モード：２点ピック計測",
                          "モード：３点ピック計測",
                          "モード：連続ピック計測",
                          "モード：スライス計測",
                          "モード：カッティング計測",
                          "モード：ボリューム計測",
                          "座標：",
                          "ピック数：",
                          "長さ：",
                          "角度(度)：",
                          "周辺長：",
                          "表面積：",
                          "体積："};

template <class... A>
std::string format(const char* fmt, A... args) {
    // The buffer holds 511 bytes and the terminator; snprintf cuts a longer result there. The
    // limit counts bytes, not characters, which matters for the Japanese labels.
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// Value lines: the stored value rounded to single precision, the second unit from that rounded value.
std::string length_line(const char* label, bool have, double v) {
    // The asterisks keep the line in place while there is no value, so the number of lines depends
    // on the mode and type and not on the progress of the measurement.
    if (!have) return format("%s  *****(mm)  *****(cm)", label);
    const float f = static_cast<float>(v);
    // A length of 25 gives "25(mm)  2.5(cm)". %g keeps six significant digits, so 1234567 shows as
    // 1.23457e+06.
    return format("%s  %g(mm)  %g(cm)", label, static_cast<double>(f), static_cast<double>(f) * 0.1);
}
std::string area_line(const char* label, bool have, double v) {
    if (!have) return format("%s  *****(mm2)  *****(cm2)", label);
    const float f = static_cast<float>(v);
    // The factor is the square of the one for lengths: 250 mm2 shows as 2.5 cm2.
    return format("%s  %g(mm2)  %g(cm2)", label, static_cast<double>(f), static_cast<double>(f) * 0.01);
}
std::string volume_line(const char* label, bool have, double v) {
    if (!have) return format("%s  *****(mm3)  *****(cm3)", label);
    const float f = static_cast<float>(v);
    // The factor is the cube of the one for lengths: 2500 mm3 shows as 2.5 cm3.
    return format("%s  %g(mm3)  %g(cm3)", label, static_cast<double>(f), static_cast<double>(f) * 0.001);
}
std::string point_line(int k, bool have, const float* p) {
    // p is not read in this case, so the caller may point at an entry that holds no pick.
    if (!have) return format("No.%d  ***** ***** *****", k);
    return format("No.%d  %g %g %g", k, static_cast<double>(p[0]), static_cast<double>(p[1]),
                  static_cast<double>(p[2]));
}

// The text group: counts first, then the lines.
class Texts {
public:
    explicit Texts(OMobj_id obj) : p_(obj, kName) {}
    // Empty text sets the count to 0 and writes no string, which is how a mode clears the point
    // list. The first failing write ends the call, and the lines before it stay written.
    bool lines(const char* count, const char* array, const std::vector<std::string>& text) const {
        if (!p_.set(count, static_cast<int>(text.size()))) return false;
        OMobj_id a = p_.sub(array);
        for (size_t i = 0; i < text.size(); ++i)
            if (OMset_str_array_val(a, static_cast<int>(i), text[i].c_str()) != 1) return p_.fail_set(array, 0);
        return true;
    }

private:
    KZmodule_params p_;
};

// Markers and lines of picked points, in one colour each.
class Marks {
public:
    Marks() : points_(KZgeom_create(3)), lines_(KZgeom_create(3)) {}
    ~Marks() {
        KZgeom_free(points_);
        KZgeom_free(lines_);
    }
    // The destructor frees both builders, so a copy would free them a second time.
    Marks(const Marks&) = delete;
    Marks& operator=(const Marks&) = delete;
    // Must be asked before the first point or line, because either creation can fail in the
    // constructor.
    bool ok() const { return points_ && lines_; }
    void point(const float* p, const float* colour) { KZgeom_add_cell_uniform(points_, p, colour, 1, 0); }
    void line(const float* a, const float* b, const float* colour) {
        // The builder takes the coordinates of a cell as one run of floats, so the two ends, which
        // need not be neighbours in memory, are joined first.
        const float ends[6] = {a[0], a[1], a[2], b[0], b[1], b[2]};
        KZgeom_add_cell_uniform(lines_, ends, colour, 2, 1);
    }
    void write(OMobj_id out1, OMobj_id out2, float radius, bool with_lines) const {
        // The radius goes with the markers alone. Without with_lines, out2 is left as the caller
        // initialised it.
        KZgeom_set_output_radius(out1, points_, radius);
        if (with_lines) KZgeom_set_output(out2, lines_);
    }

private:
    KgeomBuilder* points_;
    KgeomBuilder* lines_;
};

constexpr float kRed[3] = {1, 0, 0}, kYellow[3] = {1, 1, 0};

}  // namespace

// Returns 1 when the display is up to date and -1 when a read, a text write or the allocation
// fails. A mode or pmode outside the handled ranges also returns 1, with both geometry outputs
// initialised and the texts untouched.
int KZfunc_measurement_view(int mode, int pmode, OMobj_id stock, float radius, OMobj_id out1, OMobj_id out2,
                            OMobj_id out_str) {
    const Labels& L = KZlang_check_lang() == 1 ? kEnglish : kJapanese;
    // Done before anything can return, so markers and lines of an earlier mode do not outlive a
    // change to a mode that draws none.
    KZgeom_init_output(out1);
    KZgeom_init_output(out2);
    const Stock st(stock);
    const Texts texts(out_str);
    int type = 0;
    // The type is needed by modes 2 to 4 alone, but it is read up front, so a failed read ends
    // every mode with -1.
    if (!st.geti("type", type)) return -1;
    auto info = [&](const std::vector<std::string>& lines) { return texts.lines("nnum", "information", lines); };
    auto pnts = [&](const std::vector<std::string>& lines) { return texts.lines("nnum_pnt", "inform_pnt", lines); };

    // The point list is emptied along with setting the mode line, otherwise the picks of the
    // previous mode would still be listed.
    if (mode == 0) return pnts({}) && info({L.none}) ? 1 : -1;
    if (mode >= 2 && mode <= 4) {
        // Each of these modes stores a flag and two values under its own names. In mode 2 the pair
        // is length and area, in modes 3 and 4 it is area and volume; the branches below rely on
        // that order for a and b.
        const char* flag = mode == 2 ? "md5_stk" : mode == 3 ? "md6_stk" : "md7_stk";
        const char* first = mode == 2 ? "md5_length" : mode == 3 ? "md6_area" : "md7_area";
        const char* second = mode == 2 ? "md5_area" : mode == 3 ? "md6_volume" : "md7_volume";
        int stk = 0;
        double a = 0, b = 0;
        // Both values are read even when the flag is 0 or the type leaves one of them out of the
        // text, so both must be readable.
        if (!st.geti(flag, stk) || !st.getr(first, a) || !st.getr(second, b)) return -1;
        const bool have = stk != 0, tets = type == 0;
        std::vector<std::string> lines;
        if (mode == 2) {
            // The boundary length is listed for any type, the area just for type 0.
            lines = {L.slice, length_line(L.boundary, have, a)};
            if (tets) lines.push_back(area_line(L.area, have, b));
        } else if (mode == 3) {
            // Unlike the other two modes, this one shows a single value: the volume for type 0,
            // the area otherwise.
            lines = {L.cutting, tets ? volume_line(L.volume, have, b) : area_line(L.area, have, a)};
        } else {
            lines = {L.volume_mode, area_line(L.area, have, a)};
            if (tets) lines.push_back(volume_line(L.volume, have, b));
        }
        return pnts({}) && info(lines) ? 1 : -1;
    }
    if (mode != 1 || pmode < 0 || pmode > 3) return 1;

    // Created after the other modes have returned, so those allocate no builders.
    Marks marks;
    if (!marks.ok()) return fail("memory allocation failure!");
    if (pmode == 3) {
        int n = 0;
        double length = 0;
        if (!st.count("md4_npnt", KZ_GPOINT_MAX, n)) return -1;
        std::vector<float> pts(3 * static_cast<size_t>(n));
        // With no picks the vector is empty and the point read is skipped; the length is still
        // read.
        if ((n > 0 && !st.get_points("md4_pnt", pts.data(), n)) || !st.getr("md4_length", length)) return -1;
        std::vector<std::string> lines;
        for (int i = 0; i < n; ++i) {
            const float* p = &pts[3 * static_cast<size_t>(i)];
            lines.push_back(format("No.%03d  %g %g %g", i + 1, static_cast<double>(p[0]), static_cast<double>(p[1]),
                                   static_cast<double>(p[2])));
            marks.point(p, kRed);
            // Points lie as consecutive x, y, z triples, so p - 3 is the previous pick. Four picks
            // give four markers and three lines.
            if (i > 0) marks.line(p - 3, p, kRed);
        }
        if (!pnts({""}) || !pnts(lines) ||
            !info({L.cont, format("%s  %d", L.count, n), length_line(L.length, n >= 2, length)}))
            return -1;
        marks.write(out1, out2, radius, true);
        return 1;
    }

    // the 1-, 2- and 3-pick lists
    const int capacity = pmode + 1;
    const char* count_name = pmode == 0 ? "md1_npnt" : pmode == 1 ? "md2_npnt" : "md3_npnt";
    const char* points_name = pmode == 0 ? "md1_pnt" : pmode == 1 ? "md2_pnt" : "md3_pnt";
    int n = 0;
    float pts[9] = {};
    // The full capacity is read whatever n is; entries past n are masked by the k <= n test in the
    // list and never drawn.
    if (!st.count(count_name, capacity, n) || !st.get_points(points_name, pts, capacity)) return -1;
    std::vector<std::string> lines;
    // With pmode 2 and one pick, No.1 shows its coordinates while No.2 and No.3 show asterisks.
    for (int k = 1; k <= capacity; ++k) lines.push_back(point_line(k, k <= n, pts + 3 * (k - 1)));
    std::vector<std::string> text;
    if (pmode == 0) {
        text = {L.pick1, n != 0 ? format("%s  (%g, %g, %g)", L.coordinate, static_cast<double>(pts[0]),
                                         static_cast<double>(pts[1]), static_cast<double>(pts[2]))
                                : format("%s  (*****, *****, *****)", L.coordinate)};
    } else if (pmode == 1) {
        double length = 0;
        if (!st.getr("md2_length", length)) return -1;
        text = {L.pick2, length_line(L.length, n == 2, length)};
    } else {
        float l0 = 0, l1 = 0;
        double angle = 0;
        if (!st.get_element("md3_length", 0, l0) || !st.get_element("md3_length", 1, l1) ||
            !st.getr("md3_angle", angle))
            return -1;
        // The total length covers the segments picked so far. With stored lengths 3 and 4, two
        // picks show 3 and three picks show 7; the second entry does not count before the third
        // pick.
        const double length = n == 3 ? static_cast<double>(l0 + l1) : static_cast<double>(l0);
        text = {L.pick3, length_line(L.length, n >= 2, length),
                n == 3 ? format("%s  %g", L.angle, static_cast<double>(static_cast<float>(angle)))
                       : format("%s  *****", L.angle)};
    }
    if (!pnts(lines) || !info(text)) return -1;
    // Both texts are already written with their asterisks; with no picks there is nothing to draw.
    if (n == 0) return 1;
    // complete measurements in red, those in progress in yellow
    const float* colour = (pmode == 0 || n == capacity) ? kRed : kYellow;
    for (int k = 0; k < n; ++k) marks.point(pts + 3 * k, colour);
    // Starts at 1 because each line joins a pick to the one before it, so a single pick yields a
    // marker and no line.
    for (int k = 1; k < n; ++k) marks.line(pts + 3 * (k - 1), pts + 3 * k, colour);
    marks.write(out1, out2, radius, n >= 2);
    return 1;
}
