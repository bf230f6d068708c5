// A small DICOM writer and lossless JPEG encoder of the tests' own, so that every test file is made at test time:
// implicit and explicit VR little-endian, explicit VR big-endian, data sets without preamble, native pixels of 8
// and 16 bits and encapsulated lossless JPEG with any predictor and point transform.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <queue>
#include <string>
#include <tuple>
#include <vector>

#include "test_util.h"

namespace dcmtest {

using Bytes = std::vector<uint8_t>;

enum class Enc { ImplicitLE, ExplicitLE, ExplicitBE, ImplicitBE };  // ImplicitBE: only for a bare data set

// Writes elements of one data set in one encoding.
struct DataSet {
    Enc enc = Enc::ExplicitLE;
    Bytes out;

    bool big() const { return enc == Enc::ExplicitBE || enc == Enc::ImplicitBE; }
    void u16(uint32_t v) {
        if (big()) {
            out.push_back(static_cast<uint8_t>(v >> 8));
            out.push_back(static_cast<uint8_t>(v));
        } else {
            out.push_back(static_cast<uint8_t>(v));
            out.push_back(static_cast<uint8_t>(v >> 8));
        }
    }
    void u32(uint32_t v) {
        if (big()) {
            u16(v >> 16);
            u16(v & 0xFFFF);
        } else {
            u16(v & 0xFFFF);
            u16(v >> 16);
        }
    }
    static bool long_vr(const std::string& vr) {
        static const char* const l[] = {"OB", "OD", "OF", "OL", "OV", "OW", "SQ", "SV", "UC", "UN", "UR", "UT", "UV"};
        for (const char* v : l)
            if (vr == v) return true;
        return false;
    }
    // An element header; length 0xFFFFFFFF for an undefined length.
    void head(uint16_t g, uint16_t e, const std::string& vr, uint32_t len) {
        u16(g);
        u16(e);
        if (enc == Enc::ImplicitLE || enc == Enc::ImplicitBE) {
            u32(len);
            return;
        }
        out.push_back(static_cast<uint8_t>(vr[0]));
        out.push_back(static_cast<uint8_t>(vr[1]));
        if (long_vr(vr)) {
            u16(0);
            u32(len);
        } else {
            u16(len);
        }
    }
    void raw(uint16_t g, uint16_t e, const std::string& vr, const Bytes& v) {
        head(g, e, vr, static_cast<uint32_t>(v.size()));
        out.insert(out.end(), v.begin(), v.end());
    }
    // Texts padded to even length (UI and OB with a zero byte, the others with a blank).
    void text(uint16_t g, uint16_t e, const std::string& vr, std::string s) {
        if (s.size() % 2) s += (vr == "UI" ? '\0' : ' ');
        raw(g, e, vr, Bytes(s.begin(), s.end()));
    }
    void us(uint16_t g, uint16_t e, uint16_t v) {
        head(g, e, "US", 2);
        u16(v);
    }
    void item_head(uint32_t len) {  // (FFFE,E000)
        u16(0xFFFE);
        u16(0xE000);
        u32(len);
    }
    void delimiter(uint16_t e) {  // (FFFE,E00D) or (FFFE,E0DD)
        u16(0xFFFE);
        u16(e);
        u32(0);
    }
};

// The CT-like image and header of one test file.
struct Image {
    Enc enc = Enc::ExplicitLE;
    bool meta = true;               // preamble, "DICM" and meta group; false: a bare data set
    bool meta_syntax = true;        // the meta group names the transfer syntax
    std::string tsyntax;            // empty: the encoding's own
    bool group_length_0008 = false;  // write (0008,0000)
    std::string sop_class, sop_instance;  // SOP Class and Instance UID, written when given
    std::string series_uid = "1.2.3.4.5";
    bool has_series_uid = true;
    std::string patient_name = "Doe^John";
    std::string patient_id = "ID42";
    std::string age = "045Y", sex = "M", birth = "19700101", study = "20240102";
    std::string institution = "General", physician = "Ref^Doc", manufacturer = "Maker", kernel = "B30f";
    std::string kvp = "120", exposure = "500", current = "250.5", power = "30", tilt = "-1.5", thickness = "1.25";
    std::string position = "-100.5\\-80.25\\30.75", orientation = "1\\0\\0\\0\\1\\0", location = "30.75";
    std::string photometric = "MONOCHROME2";
    std::string intercept = "-1024", slope = "1";  // thickness, intercept, slope: not written when empty
    int rows = 4, cols = 6, samples = 1, bits_allocated = 16, bits_stored = 12, high_bit = 11, pixrep = 0;
    bool has_pixrep = true;
    std::vector<uint32_t> pixels;  // stored samples (interleaved for samples 3); empty: a ramp
    int frames = 1;
    // lossless JPEG: encapsulated pixel data instead of native
    bool lossless = false;
    int predictor = 1, point_transform = 0, precision = 0;  // precision 0: bits stored
    int sof_rows = -1, sof_cols = -1;                        // frame header size; -1: the image's
    int code_rows = -1, code_cols = -1;                      // size of the coded samples; -1: the image's
    // encapsulated pixel data of these fragments (each padded to an even length) instead of native, in tsyntax
    std::vector<Bytes> fragments;
    std::function<void(DataSet&)> before_pixels;              // extra elements before the pixel data
    std::function<void(DataSet&)> after_pixels;

    std::vector<uint32_t> samples_or_ramp() const {
        if (!pixels.empty()) return pixels;
        std::vector<uint32_t> p(static_cast<size_t>(rows) * cols * samples);
        for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint32_t>((i * 37 + 5) % (1u << bits_stored));
        return p;
    }
};

// One functional group of an enhanced image: its sequence (group, element) holding one item of text values, each
// (group, element, VR, value).
struct Macro {
    uint16_t group, sequence;
    std::vector<std::tuple<uint16_t, uint16_t, std::string, std::string>> values;
};

// A sequence of defined length whose items the bodies write.
inline void sequence(DataSet& d, uint16_t g, uint16_t e, const std::vector<std::function<void(DataSet&)>>& items) {
    DataSet in;
    in.enc = d.enc;
    for (const auto& body : items) {
        DataSet it;
        it.enc = d.enc;
        body(it);
        in.item_head(static_cast<uint32_t>(it.out.size()));
        in.out.insert(in.out.end(), it.out.begin(), it.out.end());
    }
    d.head(g, e, "SQ", static_cast<uint32_t>(in.out.size()));
    d.out.insert(d.out.end(), in.out.begin(), in.out.end());
}

// The Shared (5200,9229) and Per-frame (5200,9230) Functional Groups Sequences: one shared item of the macros
// `shared`, and an item per frame of per_frame[k]'s (none written when empty).
inline void functional_groups(DataSet& d, const std::vector<Macro>& shared,
                              const std::vector<std::vector<Macro>>& per_frame) {
    auto item = [](const std::vector<Macro>& macros) {
        return [macros](DataSet& it) {
            for (const Macro& m : macros)
                sequence(it, m.group, m.sequence, {[&m](DataSet& one) {
                             for (const auto& [g, e, vr, v] : m.values) one.text(g, e, vr, v);
                         }});
        };
    };
    if (!shared.empty()) sequence(d, 0x5200, 0x9229, {item(shared)});
    std::vector<std::function<void(DataSet&)>> frames;
    for (const std::vector<Macro>& f : per_frame) frames.push_back(item(f));
    if (!frames.empty()) sequence(d, 0x5200, 0x9230, frames);
}

// ---------------- lossless JPEG (process 14) encoder ----------------

// Code lengths (at most 16) of an optimal prefix code for 17 difference categories.
inline std::vector<int> code_lengths(std::vector<uint64_t> freq) {
    for (auto& f : freq) f += 1;  // every category gets a code
    const int n = static_cast<int>(freq.size());
    using Node = std::pair<uint64_t, int>;
    std::priority_queue<Node, std::vector<Node>, std::greater<Node>> q;
    std::vector<int> parent(2 * n, -1);
    for (int i = 0; i < n; ++i) q.push({freq[i], i});
    int next = n;
    while (q.size() > 1) {
        const Node a = q.top();
        q.pop();
        const Node b = q.top();
        q.pop();
        parent[a.second] = parent[b.second] = next;
        q.push({a.first + b.first, next++});
    }
    std::vector<int> len(n);
    for (int i = 0; i < n; ++i)
        for (int p = parent[i]; p >= 0; p = parent[p]) ++len[i];
    return len;
}

inline int predict(int ss, int ra, int rb, int rc) {
    switch (ss) {
        case 1: return ra;
        case 2: return rb;
        case 3: return rc;
        case 4: return ra + rb - rc;
        case 5: return ra + ((rb - rc) >> 1);
        case 6: return rb + ((ra - rc) >> 1);
        case 7: return (ra + rb) >> 1;
    }
    return 0;
}

struct BitOut {
    Bytes& out;
    uint32_t acc = 0;
    int n = 0;
    void put(uint32_t v, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            acc = (acc << 1) | ((v >> i) & 1);
            if (++n == 8) {
                out.push_back(static_cast<uint8_t>(acc));
                if (acc == 0xFF) out.push_back(0);
                acc = 0;
                n = 0;
            }
        }
    }
    void flush() {
        while (n) put(1, 1);
    }
};

inline void segment(Bytes& out, uint8_t marker, const Bytes& body) {
    out.push_back(0xFF);
    out.push_back(marker);
    const size_t len = body.size() + 2;
    out.push_back(static_cast<uint8_t>(len >> 8));
    out.push_back(static_cast<uint8_t>(len));
    out.insert(out.end(), body.begin(), body.end());
}

// A lossless JPEG stream of one component of P-bit samples.
inline Bytes encode_lossless(const std::vector<uint32_t>& px, int cols, int rows, int precision, int ss, int pt,
                             int sof_rows = -1, int sof_cols = -1) {
    std::vector<int> x(px.size());
    for (size_t i = 0; i < px.size(); ++i) x[i] = static_cast<int>((px[i] & ((1u << precision) - 1)) >> pt);
    std::vector<int> diff(px.size());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const size_t i = static_cast<size_t>(r) * cols + c;
            int p;
            if (r == 0 && c == 0)
                p = 1 << (precision - pt - 1);
            else if (r == 0)
                p = x[i - 1];
            else if (c == 0)
                p = x[i - cols];
            else
                p = predict(ss, x[i - 1], x[i - cols], x[i - cols - 1]);
            diff[i] = (x[i] - p) & 0xFFFF;
        }
    auto category = [](int d) {
        if (d == 0x8000) return 16;
        int v = d > 0x8000 ? 0x10000 - d : d;
        int s = 0;
        while (v) {
            ++s;
            v >>= 1;
        }
        return s;
    };
    std::vector<uint64_t> freq(17);
    for (int d : diff) ++freq[category(d)];
    const std::vector<int> len = code_lengths(freq);
    // canonical codes in order of length, then symbol
    std::vector<int> order(17);
    for (int i = 0; i < 17; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return len[a] < len[b]; });
    std::vector<uint32_t> code(17);
    uint32_t c = 0;
    int prev = len[order[0]];
    for (int k = 0; k < 17; ++k) {
        const int s = order[k];
        c <<= (len[s] - prev);
        prev = len[s];
        code[s] = c++;
    }
    Bytes out = {0xFF, 0xD8};
    const int fr = sof_rows < 0 ? rows : sof_rows, fc = sof_cols < 0 ? cols : sof_cols;
    segment(out, 0xC3,
            {static_cast<uint8_t>(precision), static_cast<uint8_t>(fr >> 8), static_cast<uint8_t>(fr),
             static_cast<uint8_t>(fc >> 8), static_cast<uint8_t>(fc), 1, 1, 0x11, 0});
    Bytes dht = {0x00};
    for (int l = 1; l <= 16; ++l) dht.push_back(static_cast<uint8_t>(std::count(len.begin(), len.end(), l)));
    for (int s : order) dht.push_back(static_cast<uint8_t>(s));
    segment(out, 0xC4, dht);
    segment(out, 0xDA, {1, 1, 0x00, static_cast<uint8_t>(ss), 0, static_cast<uint8_t>(pt)});
    BitOut bits{out};
    for (int d : diff) {
        const int s = category(d);
        bits.put(code[s], len[s]);
        if (s == 0 || s == 16) continue;
        const int v = d > 0x8000 ? d - 0x10000 : d;
        bits.put(static_cast<uint32_t>(v > 0 ? v : v + (1 << s) - 1) & ((1u << s) - 1), s);
    }
    bits.flush();
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

// ---------------- whole files ----------------

inline std::string syntax_of(const Image& im) {
    if (!im.tsyntax.empty()) return im.tsyntax;
    if (im.lossless) return "1.2.840.10008.1.2.4.70";
    switch (im.enc) {
        case Enc::ImplicitLE: return "1.2.840.10008.1.2";
        case Enc::ExplicitLE: return "1.2.840.10008.1.2.1";
        case Enc::ExplicitBE: return "1.2.840.10008.1.2.2";
        case Enc::ImplicitBE: return "";
    }
    return "";
}

inline Bytes meta_group(const std::string& ts, bool with_syntax) {
    DataSet m;
    m.enc = Enc::ExplicitLE;
    DataSet body;
    body.enc = Enc::ExplicitLE;
    body.raw(0x0002, 0x0001, "OB", {0, 1});
    body.text(0x0002, 0x0002, "UI", "1.2.840.10008.5.1.4.1.1.2");
    body.text(0x0002, 0x0003, "UI", "1.2.3.4.5.6.7");
    if (with_syntax) body.text(0x0002, 0x0010, "UI", ts);
    m.head(0x0002, 0x0000, "UL", 4);
    m.u32(static_cast<uint32_t>(body.out.size()));
    m.out.insert(m.out.end(), body.out.begin(), body.out.end());
    Bytes out(128, 0);
    out.insert(out.end(), {'D', 'I', 'C', 'M'});
    out.insert(out.end(), m.out.begin(), m.out.end());
    return out;
}

inline Bytes make_file(const Image& im) {
    DataSet d;
    d.enc = im.enc;
    if (im.group_length_0008) {
        d.head(0x0008, 0x0000, "UL", 4);
        d.u32(40);
    }
    if (!im.sop_class.empty()) d.text(0x0008, 0x0016, "UI", im.sop_class);
    if (!im.sop_instance.empty()) d.text(0x0008, 0x0018, "UI", im.sop_instance);
    d.text(0x0008, 0x0020, "DA", im.study);
    d.text(0x0008, 0x0070, "LO", im.manufacturer);
    d.text(0x0008, 0x0080, "LO", im.institution);
    d.text(0x0008, 0x0090, "PN", im.physician);
    d.text(0x0010, 0x0010, "PN", im.patient_name);
    d.text(0x0010, 0x0020, "LO", im.patient_id);
    d.text(0x0010, 0x0030, "DA", im.birth);
    d.text(0x0010, 0x0040, "CS", im.sex);
    d.text(0x0010, 0x1010, "AS", im.age);
    if (!im.thickness.empty()) d.text(0x0018, 0x0050, "DS", im.thickness);
    d.text(0x0018, 0x0060, "DS", im.kvp);
    d.text(0x0018, 0x1120, "DS", im.tilt);
    d.text(0x0018, 0x1150, "IS", im.exposure);
    d.text(0x0018, 0x1151, "IS", im.current);
    d.text(0x0018, 0x1170, "IS", im.power);
    d.text(0x0018, 0x1210, "SH", im.kernel);
    if (im.has_series_uid) d.text(0x0020, 0x000E, "UI", im.series_uid);
    d.text(0x0020, 0x0032, "DS", im.position);
    d.text(0x0020, 0x0037, "DS", im.orientation);
    d.text(0x0020, 0x1041, "DS", im.location);
    d.us(0x0028, 0x0002, static_cast<uint16_t>(im.samples));
    d.text(0x0028, 0x0004, "CS", im.photometric);
    if (im.frames > 1) d.text(0x0028, 0x0008, "IS", std::to_string(im.frames));
    d.us(0x0028, 0x0010, static_cast<uint16_t>(im.rows));
    d.us(0x0028, 0x0011, static_cast<uint16_t>(im.cols));
    d.us(0x0028, 0x0100, static_cast<uint16_t>(im.bits_allocated));
    d.us(0x0028, 0x0101, static_cast<uint16_t>(im.bits_stored));
    d.us(0x0028, 0x0102, static_cast<uint16_t>(im.high_bit));
    if (im.has_pixrep) d.us(0x0028, 0x0103, static_cast<uint16_t>(im.pixrep));
    if (!im.intercept.empty()) d.text(0x0028, 0x1052, "DS", im.intercept);
    if (!im.slope.empty()) d.text(0x0028, 0x1053, "DS", im.slope);
    if (im.before_pixels) im.before_pixels(d);
    const std::vector<uint32_t> px = im.samples_or_ramp();
    if (im.lossless || !im.fragments.empty()) {
        std::vector<Bytes> frags = im.fragments;
        if (frags.empty())
            frags.push_back(encode_lossless(px, im.code_cols < 0 ? im.cols : im.code_cols,
                                            im.code_rows < 0 ? im.rows : im.code_rows,
                                            im.precision ? im.precision : im.bits_stored, im.predictor,
                                            im.point_transform, im.sof_rows, im.sof_cols));
        DataSet e;  // items of encapsulated data are little-endian
        e.enc = Enc::ExplicitLE;
        d.head(0x7FE0, 0x0010, "OB", 0xFFFFFFFF);
        e.item_head(0);
        for (Bytes& frag : frags) {
            if (frag.size() % 2) frag.push_back(0);
            e.item_head(static_cast<uint32_t>(frag.size()));
            e.out.insert(e.out.end(), frag.begin(), frag.end());
        }
        e.delimiter(0xE0DD);
        d.out.insert(d.out.end(), e.out.begin(), e.out.end());
    } else {
        const size_t bytes_per = static_cast<size_t>(im.bits_allocated / 8);
        Bytes v;
        // samples of every frame given, or one frame's repeated
        const bool all = im.frames > 1 && px.size() == static_cast<size_t>(im.rows) * im.cols * im.samples * im.frames;
        for (int f = 0; f < (all ? 1 : im.frames); ++f)
            for (uint32_t s : px) {
                if (bytes_per == 1) {
                    v.push_back(static_cast<uint8_t>(s));
                } else if (d.big()) {
                    v.push_back(static_cast<uint8_t>(s >> 8));
                    v.push_back(static_cast<uint8_t>(s));
                } else {
                    v.push_back(static_cast<uint8_t>(s));
                    v.push_back(static_cast<uint8_t>(s >> 8));
                }
            }
        if (v.size() % 2) v.push_back(0);
        d.raw(0x7FE0, 0x0010, im.bits_allocated == 8 ? "OB" : "OW", v);
    }
    if (im.after_pixels) im.after_pixels(d);
    Bytes out = im.meta ? meta_group(syntax_of(im), im.meta_syntax) : Bytes{};
    out.insert(out.end(), d.out.begin(), d.out.end());
    return out;
}

inline void write_bytes(const std::string& path, const Bytes& b) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}

// Runs an outside program (DCMTK's and GDCM's encoders) from its arguments, each single-quoted for the shell; true
// when it ends with 0.
inline bool run_program(const std::vector<std::string>& args) {
    std::string cmd;
    for (const std::string& a : args) {
        std::string q = "'";
        for (char c : a) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        cmd += q + "' ";
    }
    return std::system((cmd + ">/dev/null 2>&1").c_str()) == 0;
}

// The first fragment after the offset table of a file's encapsulated pixel data (explicit VR little endian): its
// first coded frame. Empty when there is none.
inline Bytes first_fragment(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    Bytes b;
    for (int c; (c = std::fgetc(f)) != EOF;) b.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    const uint8_t tag[12] = {0xE0, 0x7F, 0x10, 0x00, 'O', 'B', 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    const auto at = std::search(b.begin(), b.end(), tag, tag + 12);
    auto len = [&b](size_t k) { return b[k] | b[k + 1] << 8 | b[k + 2] << 16 | static_cast<uint32_t>(b[k + 3]) << 24; };
    size_t p = static_cast<size_t>(at - b.begin()) + 12;
    if (at == b.end() || p + 8 > b.size()) return {};
    p += 8 + len(p + 4);  // the offset table
    if (p + 8 > b.size() || p + 8 + len(p + 4) > b.size()) return {};
    return Bytes(b.begin() + static_cast<long>(p + 8), b.begin() + static_cast<long>(p + 8 + len(p + 4)));
}

// Writes a file into a test folder and gives its path.
inline std::string put(const kz_test::TempDir& dir, const std::string& name, const Bytes& b) {
    write_bytes(dir.file(name), b);
    return dir.file(name);
}

}  // namespace dcmtest
