// Registration transform file: keyword lines, each followed by its value line(s).
#include <cstdio>
#include <cstring>
#include <string>

#include "calc/KZcalc_mat.h"
#include "ixforms/KZixforms_text.h"
#include "KZixport.h"
#include "err.h"
#include "ixport_internal.h"

namespace {

// Scans up to n values as "%f" does in turn: values that cannot be scanned keep what they held.
void scan_floats(const std::string& line, int n, float* out) {
    // The same pointer is handed to each parse, so the numbers are taken one after another. If a
    // line for three values holds two, the third element of out keeps its default.
    const char* p = line.c_str();
    for (int i = 0; i < n; ++i) {
        double v = 0;
        if (!kz::parse_real(p, v)) return;
        out[i] = static_cast<float>(v);
    }
}

// Returns an empty string for a blank line, which the reader below takes as the end of the data.
std::string first_word(const std::string& line) {
    const std::size_t b = line.find_first_not_of(" \t\r\v\f");
    if (b == std::string::npos) return {};
    const std::size_t e = line.find_first_of(" \t\r\v\f", b);
    return line.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

// Searching backwards from position 0 can match only at the very start, so this is a prefix test.
bool starts(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::string values_line(const float* v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += kz::format_fixed6(v[i]);
    }
    return s + "\n";
}

}  // namespace

void KZixport_init_regist(KregistXform* xf) {
    if (!xf) return;
    // Zero is right for the offsets and centres but not for the scale or the matrix, so those two
    // are set afterwards.
    std::memset(xf, 0, sizeof *xf);
    xf->scale = 1.0f;
    KZcalc_mat_init(xf->matrix);
}

int KZixport_read_regist(const char* path, KregistXform* xf) {
    // Runs before any check, so the record holds defaults even when the path is refused or the
    // file does not open. It accepts a null record.
    KZixport_init_regist(xf);
    if (kz::ixport::short_path(path)) return -1;
    if (!xf) return 0;
    std::FILE* fp = FILEfopen(path, "rt");
    if (!fp) return 0;
    struct Key {
        const char* word;
        float* dst;
        int n;
    };
    // Words are matched by prefix. No key is the beginning of another, so the order of this table
    // does not matter; a new key must keep that true.
    const Key keys[] = {{"OFFSET1", &xf->offset[0], 1}, {"OFFSET2", &xf->offset[1], 1},
                        {"OFFSET3", &xf->offset[2], 1}, {"OCENTER", xf->ocenter, 3},
                        {"DCENTER", xf->dcenter, 3},    {"CENTER", xf->center, 3},
                        {"SCALE", &xf->scale, 1},       {"XLATE", xf->xlate, 3}};
    bool marked = false;
    std::string line, value;
    while (kz::read_line(fp, line)) {
        const std::string word = first_word(line);
        if (word.empty()) break;
        if (word[0] == '#') {
            // The marker is tested on the whole line and so must start in the first column. The
            // heading that KZixport_write_regist puts out matches the second prefix.
            if (starts(line, "# VOXARA XFORM format") || starts(line, "# DAvezide-xform")) marked = true;
            continue;
        }
        // Set when the file ends where a value line was due. Values read so far stay, and the
        // result still depends on the marker alone.
        bool at_end = false;
        bool matched = false;
        for (const Key& k : keys) {
            if (!starts(word, k.word)) continue;
            matched = true;
            if (!kz::read_line(fp, value)) {
                at_end = true;
                break;
            }
            scan_floats(value, k.n, k.dst);
            break;
        }
        if (!matched && starts(word, "MATRIX")) {
            // Line j holds column j: the j-th value of rows 1 to 4.
            for (int j = 0; j < 4 && !at_end; ++j) {
                if (!kz::read_line(fp, value)) {
                    at_end = true;
                    break;
                }
                // The column is loaded with its present values first, so a short line changes just
                // the elements it supplies.
                float col[4] = {xf->matrix[j], xf->matrix[4 + j], xf->matrix[8 + j], xf->matrix[12 + j]};
                scan_floats(value, 4, col);
                for (int r = 0; r < 4; ++r) xf->matrix[4 * r + j] = col[r];
            }
        }
        if (at_end) break;
    }
    std::fclose(fp);
    return marked ? 1 : 0;
}

int KZixport_write_regist(const char* path, const KregistXform* xf) {
    if (kz::ixport::short_path(path)) return -1;
    if (!xf) return 0;
    // The second line carries the marker without which the reader would return 0.
    std::string t = "#\n# DAvezide-xform_V100\n#\n";
    t += "OFFSET1\n" + values_line(&xf->offset[0], 1);
    t += "OFFSET2\n" + values_line(&xf->offset[1], 1);
    t += "OFFSET3\n" + values_line(&xf->offset[2], 1);
    t += "OCENTER\n" + values_line(xf->ocenter, 3);
    t += "DCENTER\n" + values_line(xf->dcenter, 3);
    t += "CENTER\n" + values_line(xf->center, 3);
    t += "SCALE\n" + values_line(&xf->scale, 1);
    t += "XLATE\n" + values_line(xf->xlate, 3);
    t += "MATRIX\n";
    for (int j = 0; j < 4; ++j) {
        // Line j gathers elements j, 4 + j, 8 + j and 12 + j, the layout the reader expects. The
        // translation in the fourth row therefore appears as the last number of the first three
        // lines.
        const float col[4] = {xf->matrix[j], xf->matrix[4 + j], xf->matrix[8 + j], xf->matrix[12 + j]};
        t += values_line(col, 4);
    }
    t += "#\n";
    return kz::write_text_file(path, t);
}
