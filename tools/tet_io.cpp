/*
 * Reads surfaces, part lists and tetrahedral meshes into plain arrays of points and indices,
 * measures them, and writes meshes back as text. STL corners go through a weld that gives shared
 * point numbers, then a check for open edges, then a pass that makes the triangles face
 * consistently; the inside test and the volume count on that facing. Mesh files are parsed and
 * printed in parts on several threads, with results put together in input order. Readers and
 * writers report failure as false plus a message in the language in use, and the writers leave the
 * system's reason in a shared refusal record that the message text picks up. The adjacency built
 * from a mesh lists the tetrahedra around a node and across a face, and the region boundary is
 * extracted from it.
 */
#include "tet_io.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "cmdline/cmdline.h"
#include "futil/KZbinio.h"
#include "futil/KZfutil.h"
#include "ixport/KZixport.h"
#include "threads/threads.h"

namespace kz::tools {

// Both texts are built by the caller before the choice is made, so the arguments should have no
// side effects. The probe pair shows which language is in force: its English member coming back
// selects en, anything else ja.
std::string in_lang(std::string en, std::string ja) {
    static constexpr kz::pf::LangText kWhich = {"en", "ja"};
    return kz::pf::in_language(kWhich) == kWhich.en ? std::move(en) : std::move(ja);
}

// The reason comes from the shared refusal record, not from an argument. A writer therefore clears
// the record before it starts and notes its own error before calling this, or the message could
// carry the reason of an earlier write. With error 0 the message ends after the path.
std::string cannot_write(const std::string& path) {
    const kz::WriteRefusal& refused = kz::write_refusal();
    const std::string reason = refused.error != 0 ? ": " + kz::file_error_text(refused.error) : std::string();
    return in_lang("cannot write " + path, path + " を書き込めません") + reason;
}

namespace {

// ---- a small JSON reader: objects, arrays, strings, numbers, true, false, null ----
struct Json {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool b = false;
    double num = 0;
    std::string str;
    std::vector<Json> items;
    // an object's members: keys[i] names values[i] (two lists, as a pair cannot hold the type being defined)
    std::vector<std::string> keys;
    std::vector<Json> values;
    // Returns the first match, so with a duplicate key the earlier value counts. A value that is
    // no object has no keys and gives null, which lets callers treat a missing member and a wrong
    // kind alike. The pointer goes into values and is lost when that list changes.
    const Json* member(const char* key) const {
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key) return &values[i];
        return nullptr;
    }
};

// Recursive descent over one text, with p_ as the next unread byte. A function that returns false
// leaves p_ and the output wherever it stopped, so a parser serves one document and a failed
// result must be dropped.
class JsonParser {
public:
    explicit JsonParser(const std::string& text) : s_(text) {}
    // The whole text has to be one value: after it blanks may follow, but another character, such
    // as a second object, makes the document fail.
    bool document(Json& out) {
        if (!value(out, 0)) return false;
        blanks();
        return p_ == s_.size();
    }

private:
    // Bounds the recursion of value(), so a text of thousands of opening brackets is refused
    // instead of using up the stack. The outermost value has depth 0, so depth 32 is still read
    // and 33 is not.
    static constexpr int kMaxDepth = 32;
    void blanks() {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n' || s_[p_] == '\r')) ++p_;
    }
    // compare() needs p_ to be within the text or at its end, which holds everywhere in this
    // class. A remainder shorter than w compares unequal. What follows the word is left to the
    // caller: in "truex" the word matches and the x then fails as a separator.
    bool word(const char* w) {
        const std::size_t n = std::strlen(w);
        if (s_.compare(p_, n, w) != 0) return false;
        p_ += n;
        return true;
    }
    // Appends to out, so the caller passes an empty string. Raw control characters are refused, as
    // JSON wants them escaped, and a text that ends before the closing quote gives false.
    bool string(std::string& out) {
        if (p_ >= s_.size() || s_[p_] != '"') return false;
        ++p_;
        while (p_ < s_.size()) {
            const char c = s_[p_++];
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (p_ >= s_.size()) return false;
            const char e = s_[p_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    if (p_ + 4 > s_.size()) return false;
                    unsigned code = 0;
                    const auto r = std::from_chars(s_.data() + p_, s_.data() + p_ + 4, code, 16);
                    // Fewer than four hex digits stop the conversion early: "12G4" ends after two
                    // characters, so the end pointer differs and the escape is refused.
                    if (r.ptr != s_.data() + p_ + 4) return false;
                    p_ += 4;
                    // UTF-8 of a code point of the basic plane (surrogates stand as they are)
                    if (code < 0x80) {
                        out += static_cast<char>(code);
                    } else if (code < 0x800) {
                        // Two bytes, for example 00e9: 0xe9 >> 6 is 3, giving 0xc3, and the low
                        // six bits 0x29 give 0xa9.
                        out += static_cast<char>(0xc0 | (code >> 6));
                        out += static_cast<char>(0x80 | (code & 0x3f));
                    } else {
                        // Three bytes, for example 3042: the top four bits give 0xe3, the middle
                        // six 0x81 and the low six 0x82.
                        out += static_cast<char>(0xe0 | (code >> 12));
                        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
                        out += static_cast<char>(0x80 | (code & 0x3f));
                    }
                    break;
                }
                default: return false;
            }
        }
        return false;
    }
    // Fills v as it goes, setting the kind before the contents are complete. The depth grows by
    // one for a member or an item, not for neighbours in the same list.
    bool value(Json& v, int depth) {
        if (depth > kMaxDepth) return false;
        blanks();
        if (p_ >= s_.size()) return false;
        const char c = s_[p_];
        if (c == '{') {
            v.kind = Json::Object;
            ++p_;
            blanks();
            // The empty object is settled here because the loop below insists on a key after it
            // starts and after a comma. That is also what refuses a trailing comma, as in
            // {"a":1,}.
            if (p_ < s_.size() && s_[p_] == '}') return ++p_, true;
            for (;;) {
                blanks();
                std::string key;
                if (!string(key)) return false;
                blanks();
                if (p_ >= s_.size() || s_[p_++] != ':') return false;
                Json m;
                if (!value(m, depth + 1)) return false;
                v.keys.push_back(std::move(key));
                v.values.push_back(std::move(m));
                blanks();
                if (p_ >= s_.size()) return false;
                if (s_[p_] == ',') {
                    ++p_;
                    continue;
                }
                return s_[p_++] == '}';
            }
        }
        if (c == '[') {
            v.kind = Json::Array;
            ++p_;
            blanks();
            // Same pattern as for objects: once past this test an item must follow, so "[1,]"
            // fails when value() meets the bracket.
            if (p_ < s_.size() && s_[p_] == ']') return ++p_, true;
            for (;;) {
                Json item;
                if (!value(item, depth + 1)) return false;
                v.items.push_back(std::move(item));
                blanks();
                if (p_ >= s_.size()) return false;
                if (s_[p_] == ',') {
                    ++p_;
                    continue;
                }
                return s_[p_++] == ']';
            }
        }
        if (c == '"') {
            v.kind = Json::String;
            return string(v.str);
        }
        // The three words are tried before the number; whatever matches none of them has to parse
        // as one.
        if (word("true")) return v.kind = Json::Bool, v.b = true, true;
        if (word("false")) return v.kind = Json::Bool, v.b = false, true;
        if (word("null")) return v.kind = Json::Null, true;
        v.kind = Json::Number;
        // from_chars ignores the locale, so the decimal point is a point everywhere. It also takes
        // "inf" and "nan", which is why a user of num tests it with isfinite. A number beyond the
        // range of a double, such as 1e999, is reported as an error and refused.
        const auto r = std::from_chars(s_.data() + p_, s_.data() + s_.size(), v.num);
        if (r.ec != std::errc()) return false;
        p_ = static_cast<std::size_t>(r.ptr - s_.data());
        return true;
    }

    // A reference, not a copy: the text must outlive the parser.
    const std::string& s_;
    std::size_t p_ = 0;
};

// Reads the bytes as they are, line ends included. On false the text may hold the part read so
// far. A file of exactly limit bytes is accepted; one byte more is refused.
bool read_text(const std::string& path, std::string& text, std::size_t limit) {
    text.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    // read in one piece when the file says its size, else in blocks
    const std::int64_t size = kz::file_size64(path);
    // The size is just a hint that saves regrowing the string. The limit is enforced on the bytes
    // that really arrive, so a file that grows or reports no size is handled too.
    if (size > 0 && static_cast<std::uint64_t>(size) <= limit) text.reserve(static_cast<std::size_t>(size) + 1);
    std::vector<char> block(std::size_t{1} << 20);
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(block.data(), 1, block.size(), f);
        // text.size() stays at or below limit, so the subtraction cannot wrap, whereas adding n to
        // the size could when limit is the largest size_t, as read_medit passes it.
        if (n > limit - text.size()) {
            ok = false;
            break;
        }
        text.append(block.data(), n);
        // A short read means the end of the file or an error; ferror() below tells the two apart.
        if (n < block.size()) break;
    }
    ok = ok && !std::ferror(f);
    std::fclose(f);
    return ok;
}

// The corners of an STL file as doubles (nine per triangle); false with a message in err (also for a corner that
// is infinite or no number).
bool read_corners(const std::string& path, std::vector<double>& corners, std::string& err) {
    int n = 0;
    float* c = nullptr;
    const int rc = KZixport_read_stl_corners(path.c_str(), &n, &c);
    if (rc != 1 || n < 1) {
        // The reader hands over a C allocation that is released here on both paths; free() accepts
        // the null pointer left by a reader that allocated nothing.
        std::free(c);
        err = in_lang("cannot read the surface " + path, "表面 " + path + " を読めません");
        return false;
    }
    corners.assign(c, c + 9 * static_cast<std::size_t>(n));
    std::free(c);
    // Needed before welding: weld_points turns coordinates into integer cell numbers, and an
    // infinity or a NaN has none. A NaN would also fail every distance comparison.
    for (const double v : corners)
        if (!std::isfinite(v)) {
            err = in_lang("the surface " + path + " holds a point that is no finite number",
                          "表面 " + path + " に有限の数でない点があります");
            return false;
        }
    return true;
}

}  // namespace

// Succeeds with at least one part. On a refusal part way through, parts keeps the entries before
// the faulty one, so the caller should go by the return value.
bool read_part_list(const std::string& path, std::vector<PartEntry>& parts, std::string& err) {
    parts.clear();
    std::string text;
    if (!read_text(path, text, 1 << 20)) {
        err = in_lang("cannot read the part list " + path, "部品リスト " + path + " を読めません");
        return false;
    }
    Json doc;
    if (!JsonParser(text).document(doc) || doc.kind != Json::Object) {
        err = in_lang(path + " is no JSON object", path + " は JSON オブジェクトではありません");
        return false;
    }
    // A missing "files", one of another kind and an empty array all end in the same refusal, which
    // guarantees the loop below runs at least once.
    const Json* files = doc.member("files");
    if (!files || files->kind != Json::Array || files->items.empty()) {
        err = in_lang(path + " lists no part surface (\"files\")", path + " に部品の表面 (\"files\") がありません");
        return false;
    }
    for (const Json& f : files->items) {
        // An entry that is no object gets a null name and so falls into the same refusal as one
        // without a name.
        const Json* name = f.kind == Json::Object ? f.member("name") : nullptr;
        if (!name || name->kind != Json::String || name->str.empty()) {
            err = in_lang(path + ": a part without its \"name\"", path + ": \"name\" のない部品があります");
            return false;
        }
        PartEntry e;
        e.name = name->str;
        // Optional: without it the entry keeps the default of PartEntry. When present it must be a
        // positive finite number, so even a JSON null is refused and does not count as absent.
        if (const Json* len = f.member("target_edge_length")) {
            if (len->kind != Json::Number || !std::isfinite(len->num) || len->num <= 0) {
                err = path + ": " + e.name + ": " +
                      in_lang("\"target_edge_length\" is no positive number", "\"target_edge_length\" が正の数ではありません");
                return false;
            }
            e.target_edge_length = len->num;
        }
        parts.push_back(std::move(e));
    }
    return true;
}

namespace {

// The winding number of the triangles tris[0 .. n) of s around p: the solid angle of each seen from p (Van
// Oosterom and Strackee), summed over 4 pi.
double winding(const Surface& s, const int* tris, std::size_t n, const double* p) {
    // With tris null the first n triangles of s are taken in order. For a closed surface facing
    // outward the result is 1 inside and 0 outside, and facing inward it is -1 inside, so callers
    // that don't know the facing compare the absolute value with 0.5.
    double w = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int t = tris ? tris[i] : static_cast<int>(i);
        double a[3], b[3], c[3];
        for (int k = 0; k < 3; ++k) {
            a[k] = s.xyz[3 * s.tri[3 * t] + k] - p[k];
            b[k] = s.xyz[3 * s.tri[3 * t + 1] + k] - p[k];
            c[k] = s.xyz[3 * s.tri[3 * t + 2] + k] - p[k];
        }
        const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
        const double lc = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        const double det = a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                           a[2] * (b[0] * c[1] - b[1] * c[0]);
        const double ab = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
        const double bc = b[0] * c[0] + b[1] * c[1] + b[2] * c[2];
        const double ca = c[0] * a[0] + c[1] * a[1] + c[2] * a[2];
        // The arctangent gives half the solid angle, and atan2 keeps it right when the denominator
        // is negative, for triangles that fill more than half the view. Corners at unit distance
        // along x, y and z give atan2(1, 1), so an angle of pi/2, one eighth of the full 4 pi.
        w += 2.0 * std::atan2(det, la * lb * lc + ab * lc + bc * la + ca * lb);
    }
    return w / (4.0 * M_PI);
}

}  // namespace

// Returns for each input point the number of the kept point that stands for it, and puts the kept
// points in xyz. The first comer is kept unmoved, and later points are compared with kept points
// alone, so chains don't collapse: at 0, 0.8r and 1.6r along a line the second joins the first and
// the third becomes a new point. The tolerance applies per coordinate, and the result depends on
// the input order.
std::vector<int> weld_points(const double* pts, long long n, double r, std::vector<double>& xyz) {
    double lo[3], hi[3];
    const double diag = bounding_box(pts, n, lo, hi);
    // Also turns a NaN into 0. With r = 0 just points of equal coordinates weld.
    if (!(r > 0)) r = 0;
    // cells of 2r (at least the diagonal's 2^-50th, so that a cell's number fits its 64 bits)
    double cell = std::max(2 * r, diag * std::ldexp(1.0, -50));
    // The diagonal is zero when the points coincide; a positive size then merely avoids a division
    // by zero.
    if (!(cell > 0)) cell = 1;
    struct Cell {
        long long x, y, z;
        bool operator==(const Cell&) const = default;
    };
    struct CellHash {
        std::size_t operator()(const Cell& c) const {
            return std::hash<long long>()(c.x * 73856093LL ^ c.y * 19349663LL ^ c.z * 83492791LL);
        }
    };
    // Counted from the low corner of the box, so cell numbers start at 0 and stay within about
    // 2^50 even for a surface far from the origin.
    auto at = [&](double v, int k) { return static_cast<long long>(std::floor((v - lo[k]) / cell)); };
    std::unordered_map<Cell, std::vector<int>, CellHash> grid;
    std::vector<int> same(static_cast<std::size_t>(n));
    xyz.clear();
    for (long long i = 0; i < n; ++i) {
        const double* p = pts + 3 * i;
        const Cell c{at(p[0], 0), at(p[1], 1), at(p[2], 2)};
        int found = -1;
        // A cell is at least 2r wide, so a point within r lies in the same cell or a direct
        // neighbour, and these 27 cells are enough. The search ends at the first match, which need
        // not be the nearest.
        for (long long dx = -1; dx <= 1 && found < 0; ++dx)
            for (long long dy = -1; dy <= 1 && found < 0; ++dy)
                for (long long dz = -1; dz <= 1 && found < 0; ++dz) {
                    const auto it = grid.find(Cell{c.x + dx, c.y + dy, c.z + dz});
                    if (it == grid.end()) continue;
                    for (int j : it->second) {
                        const double* q = &xyz[3 * static_cast<std::size_t>(j)];
                        if (std::fabs(p[0] - q[0]) <= r && std::fabs(p[1] - q[1]) <= r && std::fabs(p[2] - q[2]) <= r) {
                            found = j;
                            break;
                        }
                    }
                }
        if (found < 0) {
            found = static_cast<int>(xyz.size() / 3);
            xyz.insert(xyz.end(), p, p + 3);
            // Filed under its own cell number, so that later points find it through their
            // neighbour search.
            grid[c].push_back(found);
        }
        same[static_cast<std::size_t>(i)] = found;
    }
    return same;
}

namespace {

// Six times the signed volume that the triangles enclose, relative to the surface's first point (far from the
// origin the products of absolute coordinates would cancel away the digits that matter).
double signed_volume6(const Surface& s, const std::vector<int>& tris) {
    // Positive when the triangles face outward. For a closed set the choice of reference point
    // cancels out of the sum, so one point of the surface can serve even for a piece it doesn't
    // belong to.
    if (s.xyz.empty()) return 0;
    const double* o = s.xyz.data();
    double v = 0;
    for (int t : tris) {
        double c[3][3];
        for (int k = 0; k < 3; ++k)
            for (int d = 0; d < 3; ++d) c[k][d] = s.xyz[3 * static_cast<std::size_t>(s.tri[3 * t + k]) + d] - o[d];
        v += c[0][0] * (c[1][1] * c[2][2] - c[1][2] * c[2][1]) - c[0][1] * (c[1][0] * c[2][2] - c[1][2] * c[2][0]) +
             c[0][2] * (c[1][0] * c[2][1] - c[1][1] * c[2][0]);
    }
    return v;
}

// Swapping two corners reverses the facing and keeps the same three undirected edges, so an edge
// table built before the flip remains valid.
void flip(Surface& s, int t) { std::swap(s.tri[3 * t + 1], s.tri[3 * t + 2]); }

}  // namespace

// Works in two stages: neighbours are brought into agreement within a piece, then the pieces that
// needed it are turned as a whole. It changes the corner order within triangles and leaves points
// and triangle numbers alone. Triangles need three different corners, which read_closed_surface
// ensures by dropping the collapsed ones.
void orient_consistently(Surface& s) {
    const int n = s.ntri();
    // the triangles on each edge (an edge of two triangles joins them; one of more joins none)
    std::unordered_map<std::uint64_t, std::vector<int>> edges;
    edges.reserve(3 * static_cast<std::size_t>(n) / 2);
    // The smaller point number goes into the upper 32 bits, so both directions share a key: edge
    // 7-3 and edge 3-7 both give 3 in the upper half and 7 in the lower.
    auto key = [&](int t, int e) {
        const std::uint32_t a = static_cast<std::uint32_t>(s.tri[3 * t + e]);
        const std::uint32_t b = static_cast<std::uint32_t>(s.tri[3 * t + (e + 1) % 3]);
        return static_cast<std::uint64_t>(std::min(a, b)) << 32 | std::max(a, b);
    };
    for (int t = 0; t < n; ++t)
        for (int e = 0; e < 3; ++e) edges[key(t, e)].push_back(t);
    // whether t runs along its edge e from a to b
    auto runs = [&](int t, int a, int b) {
        for (int e = 0; e < 3; ++e)
            if (s.tri[3 * t + e] == a && s.tri[3 * t + (e + 1) % 3] == b) return true;
        return false;
    };
    // each piece turned like its first triangle: a neighbour runs along a shared edge the other way
    std::vector<int> piece(static_cast<std::size_t>(n), -1);
    std::vector<std::vector<int>> pieces;
    std::vector<bool> turned;
    for (int start = 0; start < n; ++start) {
        if (piece[start] >= 0) continue;
        const int id = static_cast<int>(pieces.size());
        pieces.emplace_back(1, start);
        turned.push_back(false);
        piece[start] = id;
        // The list is its own work queue: neighbours are appended while the loop runs. It goes by
        // index because push_back may move the elements.
        for (std::size_t i = 0; i < pieces[id].size(); ++i) {
            const int t = pieces[id][i];
            for (int e = 0; e < 3; ++e) {
                const std::vector<int>& on = edges[key(t, e)];
                // Edges shared by four triangles, as where two bodies touch along a line, don't
                // say which triangles belong together. Not crossing them keeps such bodies as
                // separate pieces.
                if (on.size() != 2) continue;
                const int u = on[0] == t ? on[1] : on[0];
                if (piece[u] >= 0) continue;
                piece[u] = id;
                pieces[id].push_back(u);
                // If t runs from a to b, a neighbour that agrees runs from b to a. The neighbour
                // is turned before its own edges are visited, so the facing spreads correctly from
                // there.
                if (runs(u, s.tri[3 * t + e], s.tri[3 * t + (e + 1) % 3])) flip(s, u), turned[id] = true;
            }
        }
    }
    // a piece that had to be turned faces out, or in when it lies inside an odd number of the other pieces
    for (std::size_t id = 0; id < pieces.size(); ++id) {
        // A piece whose triangles already agreed keeps the facing it had in the file, even an
        // inward one.
        if (!turned[id]) continue;
        // A negative volume means the piece faces inward as a whole; after this step it faces
        // outward, which the nesting test below takes as its starting point.
        if (signed_volume6(s, pieces[id]) < 0)
            for (int t : pieces[id]) flip(s, t);
        // The centre of the piece's first triangle stands for the whole piece in the nesting test,
        // which assumes the pieces don't cut through each other.
        const int t0 = pieces[id][0];
        double p[3];
        for (int d = 0; d < 3; ++d)
            p[d] = (s.xyz[3 * s.tri[3 * t0] + d] + s.xyz[3 * s.tri[3 * t0 + 1] + d] + s.xyz[3 * s.tri[3 * t0 + 2] + d]) / 3;
        int around = 0;
        // The absolute value makes the count independent of how the other pieces face, whether or
        // not they have been handled yet. The wall of a cavity lies in one piece and ends up
        // facing inward; a body inside that cavity lies in two and stays outward.
        for (std::size_t other = 0; other < pieces.size(); ++other)
            if (other != id) around += std::fabs(winding(s, pieces[other].data(), pieces[other].size(), p)) > 0.5;
        if (around % 2)
            for (int t : pieces[id]) flip(s, t);
    }
}

// The order matters: STL triangles share no point numbers, so edges can be matched after the weld
// and not before, and the facing is settled once the surface is known to be closed.
bool read_closed_surface(const std::string& path, Surface& s, std::string& err) {
    s = Surface();
    std::vector<double> corners;
    if (!read_corners(path, corners, err)) return false;
    const long long m = static_cast<long long>(corners.size() / 3);
    // Point numbers are stored as int, so the corner count before welding has to fit one.
    if (m > INT32_MAX) {
        err = in_lang("the surface " + path + " holds too many triangles", "表面 " + path + " の三角形が多すぎます");
        return false;
    }
    double lo[3], hi[3];
    const double diag = bounding_box(corners.data(), m, lo, hi);
    // The tolerance grows with the size of the model, so the same shape welds alike in millimetres
    // and in metres.
    const std::vector<int> same = weld_points(corners.data(), m, kWeldTolerance * diag, s.xyz);
    s.tri.reserve(static_cast<std::size_t>(m));
    for (long long t = 0; t < m / 3; ++t) {
        const int c[3] = {same[3 * t], same[3 * t + 1], same[3 * t + 2]};
        // Dropping it opens no gap: when a and b become one point, the edges ac and bc become one
        // edge, and the two neighbours across them become partners.
        if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) continue;  // collapsed by the weld
        s.tri.insert(s.tri.end(), c, c + 3);
    }
    if (s.tri.empty()) {
        err = in_lang("the surface " + path + " is smaller than the weld tolerance (its triangles weld into points)",
                      "表面 " + path + " は溶接許容差より小さい (三角形が溶接されて点になります)");
        return false;
    }
    if (const int open = open_edges(s)) {
        err = in_lang("the surface " + path + " is open (" + std::to_string(open) + " edges without a partner)",
                      "表面 " + path + " が閉じていません (相手のない辺が " + std::to_string(open) + " 本)");
        return false;
    }
    orient_consistently(s);
    return true;
}

// Reads without welding: each corner is a point of its own and tri simply counts up. Area, volume
// and the inside test need no shared points, but open_edges would find no partners here.
bool read_triangles(const std::string& path, Surface& s, std::string& err) {
    s = Surface();
    if (!read_corners(path, s.xyz, err)) return false;
    if (s.xyz.size() / 3 > static_cast<std::size_t>(INT32_MAX)) {
        s = Surface();
        err = in_lang("the surface " + path + " holds too many triangles", "表面 " + path + " の三角形が多すぎます");
        return false;
    }
    s.tri.resize(s.xyz.size() / 3);
    for (std::size_t i = 0; i < s.tri.size(); ++i) s.tri[i] = static_cast<int>(i);
    return true;
}

// Each triangle's corners relative to the surface's first point, handed to f (far from the origin the products
// of absolute coordinates would cancel away the digits that matter).
template <class F>
void for_each_triangle(const Surface& s, F f) {
    // An empty surface has no first point to measure from. The pointers handed to f refer to a
    // local array and are valid just during that call.
    if (s.xyz.empty()) return;
    const double* o = s.xyz.data();
    for (int t = 0; t < s.ntri(); ++t) {
        double c[3][3];
        for (int k = 0; k < 3; ++k)
            for (int d = 0; d < 3; ++d) c[k][d] = s.xyz[3 * static_cast<std::size_t>(s.tri[3 * t + k]) + d] - o[d];
        f(c[0], c[1], c[2]);
    }
}

double surface_area(const Surface& s) {
    double area = 0;
    for_each_triangle(s, [&](const double* a, const double* b, const double* c) {
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        // Half the length of the cross product of two sides, so the facing of a triangle does not
        // matter, and one without area adds 0.
        area += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    });
    return area;
}

// Counts the edges used an odd number of times, which is 0 for a closed surface. An edge of four
// triangles counts as closed; one of three counts as open.
int open_edges(const Surface& s) {
    std::unordered_map<long long, int> count;
    count.reserve(s.tri.size() * 2);
    const long long n = s.npoints();
    for (int t = 0; t < s.ntri(); ++t)
        for (int e = 0; e < 3; ++e) {
            const long long a = s.tri[3 * t + e], b = s.tri[3 * t + (e + 1) % 3];
            // Distinct edges get distinct keys because the larger number is below n: with 100
            // points the edge 7-3 gives 3 * 100 + 7 = 307. The product needs 64 bits for large
            // surfaces.
            ++count[std::min(a, b) * n + std::max(a, b)];
        }
    int odd = 0;
    for (const auto& [k, c] : count) odd += c & 1;
    return odd;
}

// The triangles must face consistently, or their parts cancel wrongly; the absolute value forgives
// a surface that faces inward as a whole. A cavity facing the other way is subtracted.
double enclosed_volume(const Surface& s) {
    double v = 0;
    for_each_triangle(s, [&](const double* a, const double* b, const double* c) {
        v += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
             a[2] * (b[0] * c[1] - b[1] * c[0]);
    });
    return std::fabs(v) / 6.0;
}

// Relies on the facing set by orient_consistently: in a cavity the outer wall gives 1 and the
// inner wall -1, so the sum is 0 and the point counts as outside. A query visits all triangles, so
// its cost grows with the surface.
bool inside(const Surface& s, const double* p) {
    return std::fabs(winding(s, nullptr, static_cast<std::size_t>(s.ntri()), p)) > 0.5;
}

// Six times the signed volume. Corners at the origin and at 1 along x, y and z in this order give
// +1; swapping two corners changes the sign. The face table in region_boundary is laid out for the
// positive sign.
double tet_volume6(const TetMesh& m, int t) {
    const double* a = &m.xyz[3 * m.tet[4 * t]];
    const double* b = &m.xyz[3 * m.tet[4 * t + 1]];
    const double* c = &m.xyz[3 * m.tet[4 * t + 2]];
    const double* d = &m.xyz[3 * m.tet[4 * t + 3]];
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double w[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
    return u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) + u[2] * (v[0] * w[1] - v[1] * w[0]);
}

namespace {

// A text file written in lines that the machine's threads make: lines [0, n) in blocks, each block's lines made in
// parts by line(i, at), which writes line i at `at` (at most `longest` characters) and returns its end, and the
// parts written in order.
class LineWriter {
public:
    // Does not own the file. A null handle makes the writer fail from the start, with EIO as its
    // error; after a failure further calls write nothing, so a caller may check once at the end.
    explicit LineWriter(std::FILE* fp) : fp_(fp) {}
    bool ok() const { return ok_; }
    // the system's error of the write that failed (EIO when it told none)
    int error() const { return error_ ? error_ : EIO; }
    void text(const char* t) { failed_if(ok_ && std::fputs(t, fp_) < 0); }
    template <class Line>
    void lines(std::int64_t n, std::size_t longest, const Line& line) {
        // A round makes 65536 lines per thread and then writes them, which bounds the memory: 8
        // threads and 100 characters a line come to about 52 MB, however large the mesh is.
        const std::int64_t block = std::int64_t{1} << 16;
        const int threads = std::max(1, kz::thread_count());
        for (std::int64_t first = 0; ok_ && first < n; first += block * threads) {
            const std::int64_t count = std::min(block * threads, n - first);
            const int parts = kz::parts_for(count, 1 << 12);
            if (pieces_.size() < static_cast<std::size_t>(parts)) pieces_.resize(static_cast<std::size_t>(parts));
            kz::run_parts(parts, count, [&](std::int64_t begin, std::int64_t end, int p) {
                std::vector<char>& piece = pieces_[static_cast<std::size_t>(p)];
                // Sized for the worst case, so the line function needs no bounds checks. The
                // longest length passed in must therefore be a true upper limit, separators
                // included. The function runs on several threads at once and must not change
                // shared state.
                piece.resize(static_cast<std::size_t>(end - begin) * longest);
                char* at = piece.data();
                // i counts within the round, so the round's start is added to give the line's
                // number in the whole list.
                for (std::int64_t i = begin; i < end; ++i) at = line(first + i, at);
                piece.resize(static_cast<std::size_t>(at - piece.data()));
            });
            for (int p = 0; ok_ && p < parts; ++p) {
                const std::vector<char>& piece = pieces_[static_cast<std::size_t>(p)];
                failed_if(std::fwrite(piece.data(), 1, piece.size(), fp_) != piece.size());
            }
        }
    }

    void failed_if(bool failed) {
        // errno is taken at the first failure, directly after the call that set it, since later
        // calls may overwrite it.
        if (failed && ok_) error_ = errno;
        ok_ = ok_ && !failed;
    }

private:
    std::FILE* fp_;
    // Initialised from fp_, which must stay declared before it.
    bool ok_ = fp_ != nullptr;
    int error_ = 0;
    std::vector<std::vector<char>> pieces_;
};

// v as "%.*g" prints it (the "C" locale), then `after`.
char* put_real(char* at, double v, int digits, char after) {
    // At 17 digits a double takes at most 24 characters, as in -1.2345678901234567e-308. With the
    // separator that is 25, below the 32 that write_medit counts per number.
    char* const e = std::to_chars(at, at + 40, v, std::chars_format::general, digits).ptr;
    *e = after;
    return e + 1;
}
// v as "%d" prints it, then `after`.
char* put_int(char* at, long long v, char after) {
    // An int takes at most 11 characters, so 12 with the separator, which fits the 13 that
    // write_medit allows for a number.
    char* const e = std::to_chars(at, at + 24, v).ptr;
    *e = after;
    return e + 1;
}
// v as "%*d" prints it: right-aligned in `width` characters (wider when it needs more), then `after`.
char* put_int(char* at, long long v, int width, char after) {
    char digits[24];
    const std::size_t n = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, v).ptr - digits);
    // For example 42 in a width of 8 gets six blanks before it; a number longer than the width
    // gets none and is not cut.
    for (std::size_t k = n; k < static_cast<std::size_t>(width); ++k) *at++ = ' ';
    std::memcpy(at, digits, n);
    at[n] = after;
    return at + n + 1;
}

// A text's whitespace-separated words, read in place (a mesh file, read whole).
class Words {
public:
    // Keeps pointers into the text, which must outlive the object and stay unchanged.
    explicit Words(const std::string& text) : p_(text.data()), end_(text.data() + text.size()) {}
    // false means that the text is used up; w is then empty.
    bool word(std::string& w) {
        blanks();
        const char* const b = p_;
        while (p_ < end_ && !blank(*p_)) ++p_;
        w.assign(b, p_);
        return p_ > b;
    }
    // a number that fills its word ("+" before it allowed, as the C library reads one)
    template <class T>
    bool number(T& v) {
        // The word is used up even when it is no number of the wanted type. An integer type
        // refuses "1.0", because the conversion stops at the point and not at the end of the word.
        blanks();
        const char* b = p_;
        while (p_ < end_ && !blank(*p_)) ++p_;
        if (b < p_ && *b == '+') ++b;
        const auto r = std::from_chars(b, p_, v);
        return r.ec == std::errc() && r.ptr == p_ && p_ > b;
    }

    // The next n records, one a line (as the mesh's writer lays them out), read on the machine's threads:
    // record(i, words) reads record i from the words of its line and says whether it was whole; the line must
    // hold nothing more. false, with nothing read past the records' start, when any line is not so: the caller
    // then reads them word by word.
    template <class Record>
    bool lines(std::int64_t n, const Record& record) {
        // The line end after the count is normally still unread; skipping it puts the first record
        // at the start of its own line.
        blanks();
        std::vector<const char*> starts;
        starts.reserve(static_cast<std::size_t>(n) + 1);
        const char* at = p_;
        for (std::int64_t i = 0; i < n; ++i) {
            starts.push_back(at);
            const void* nl = at < end_ ? std::memchr(at, '\n', static_cast<std::size_t>(end_ - at)) : nullptr;
            if (!nl) {
                // A missing line end is accepted on the last record alone, and then just when
                // something is left to read.
                if (i + 1 < n || at >= end_) return false;
                at = end_;
            } else {
                at = static_cast<const char*>(nl) + 1;
            }
        }
        starts.push_back(at);
        std::atomic<bool> whole{true};
        kz::run_parts(kz::parts_for(n, 1 << 14), n, [&](std::int64_t b, std::int64_t e, int) {
            // The flag lets the other threads stop early. Which record failed is not kept, and
            // some records may already have been stored, so the caller has to overwrite or discard
            // them.
            for (std::int64_t i = b; i < e && whole.load(std::memory_order_relaxed); ++i) {
                Words line(starts[static_cast<std::size_t>(i)], starts[static_cast<std::size_t>(i) + 1]);
                // A leftover word means that the records are not laid out one a line, so this fast
                // way gives up.
                if (!record(i, line) || !line.done()) whole = false;
            }
        });
        if (!whole) return false;
        p_ = at;
        return true;
    }

private:
    Words(const char* b, const char* e) : p_(b), end_(e) {}
    bool done() {
        blanks();
        return p_ == end_;
    }
    static bool blank(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
    void blanks() {
        while (p_ < end_ && blank(*p_)) ++p_;
    }
    const char* p_;
    const char* end_;
};

}  // namespace

bool write_medit(const std::string& path, const TetMesh& m, std::string& err) {
    // Cleared first, so that cannot_write below reports the reason of this write and not of an
    // earlier one.
    kz::clear_write_refusal();
    kz::AtomicFile file(path, true);
    LineWriter out(file.handle());
    // each line as "%.17g" and "%d" would print it ("C" locale)
    out.text("MeshVersionFormatted 1\nDimension 3\nVertices\n");
    out.text((std::to_string(m.nnodes()) + "\n").c_str());
    // 17 significant digits bring back the same double when the file is read. The closing 0 is the
    // vertex reference, which read_medit reads and drops.
    out.lines(m.nnodes(), 3 * 32 + 4, [&](std::int64_t i, char* at) {
        const double* p = &m.xyz[3 * static_cast<std::size_t>(i)];
        at = put_real(at, p[0], 17, ' '), at = put_real(at, p[1], 17, ' '), at = put_real(at, p[2], 17, ' ');
        *at++ = '0';
        *at++ = '\n';
        return at;
    });
    out.text("Tetrahedra\n");
    out.text((std::to_string(m.ntet()) + "\n").c_str());
    out.lines(m.ntet(), 5 * 13, [&](std::int64_t t, char* at) {
        const int* v = &m.tet[4 * static_cast<std::size_t>(t)];
        // The file numbers vertices from 1 and the arrays from 0; read_medit takes the 1 off
        // again.
        for (int k = 0; k < 4; ++k) at = put_int(at, v[k] + 1, ' ');
        return put_int(at, m.region[static_cast<std::size_t>(t)], '\n');
    });
    out.text("End\n");
    // a write that failed gives up the file, named with the system's reason
    if (!out.ok()) {
        file.abandon();
        kz::note_write_refusal(path, out.error());
    }
    // After a failed write the commit is skipped by the short circuit, so an incomplete file is
    // not put in place.
    if (!out.ok() || !file.commit()) {
        err = cannot_write(path);
        return false;
    }
    return true;
}

// Accepts sections in the file's order, but tetrahedra need the vertices before them. Once the
// text is read, a refusal leaves m empty, so no half-filled mesh gets out.
bool read_medit(const std::string& path, TetMesh& m, std::string& err) {
    m = TetMesh();
    std::string text;
    if (!read_text(path, text, std::numeric_limits<std::size_t>::max())) {
        err = in_lang("cannot read the mesh " + path, "メッシュ " + path + " を読めません");
        return false;
    }
    const std::int64_t size = static_cast<std::int64_t>(text.size());
    auto bad = [&](const std::string& why) {
        err = in_lang("the mesh ", "メッシュ ") + path + ": " + why;
        m = TetMesh();
        return false;
    };
    // every vertex line takes at least 8 bytes and every tetrahedron line 10: counts beyond the file are refused
    auto count_ok = [&](long long n, int per) { return n >= 0 && n <= size / per + 1; };
    Words in(text);
    std::string key;
    bool have_vertices = false;
    while (in.word(key)) {
        if (key == "End") break;
        if (key == "MeshVersionFormatted" || key == "Dimension") {
            int v = 0;
            if (!in.number(v) || (key == "Dimension" && v != 3)) return bad(in_lang("not a 3D mesh", "3 次元のメッシュではありません"));
        } else if (key == "Vertices") {
            long long n = 0;
            if (!in.number(n) || !count_ok(n, 8)) return bad(in_lang("vertex count out of range", "頂点の数が範囲外です"));
            m.xyz.resize(3 * static_cast<std::size_t>(n));
            // Serves both ways of reading, with the words of one line or with those of the whole
            // file. The reference must be there but is not kept.
            auto vertex = [&](std::int64_t i, Words& w) {
                long long ref = 0;
                double* p = &m.xyz[3 * static_cast<std::size_t>(i)];
                return w.number(p[0]) && w.number(p[1]) && w.number(p[2]) && w.number(ref) && std::isfinite(p[0]) &&
                       std::isfinite(p[1]) && std::isfinite(p[2]);
            };
            // When the one-a-line layout fails, the same records are read again word by word,
            // which accepts other line breaks and overwrites what the threads stored.
            if (!in.lines(n, vertex))
                for (long long i = 0; i < n; ++i)
                    if (!vertex(i, in)) return bad(in_lang("short vertices", "頂点が足りません"));
            have_vertices = true;
        } else if (key == "Tetrahedra" || key == "Triangles" || key == "Edges") {
            const int per = key == "Tetrahedra" ? 4 : key == "Triangles" ? 3 : 2;
            long long n = 0;
            if (!in.number(n) || !count_ok(n, 2 * per + 2)) return bad(key + in_lang(" count out of range", " の数が範囲外です"));
            // The fast way needs the number of vertices for its range check. Without vertices the
            // slow loop refuses the first tetrahedron.
            if (per == 4 && have_vertices) {
                // one a line, on the threads: each tetrahedron's corners and region in place
                const std::size_t first = m.region.size();
                m.tet.resize(4 * (first + static_cast<std::size_t>(n)));
                m.region.resize(first + static_cast<std::size_t>(n));
                const long long nn = m.nnodes();
                const bool read = in.lines(n, [&](std::int64_t i, Words& w) {
                    long long v[4], ref = 0;
                    for (long long& x : v)
                        if (!w.number(x) || x < 1 || x > nn) return false;
                    if (!w.number(ref)) return false;
                    const std::size_t t = first + static_cast<std::size_t>(i);
                    // The line "1 2 3 4 5" becomes the corners 0, 1, 2, 3 and region 5.
                    for (int k = 0; k < 4; ++k) m.tet[4 * t + k] = static_cast<int>(v[k] - 1);
                    // Clamped while still 64 bits wide, so a huge reference becomes 1000000 and
                    // does not wrap when it is made an int.
                    m.region[t] = static_cast<int>(std::clamp<long long>(ref, -1000000, 1000000));
                    return true;
                });
                if (read) continue;
                // Takes back the room made for the threads, since the loop below appends and would
                // otherwise leave unread entries in between.
                m.tet.resize(4 * first);
                m.region.resize(first);
            }
            for (long long i = 0; i < n; ++i) {
                long long v[4] = {}, ref = 0;
                for (int k = 0; k < per; ++k)
                    if (!in.number(v[k])) return bad(in_lang("short " + key, key + " が足りません"));
                if (!in.number(ref)) return bad(in_lang("short " + key, key + " が足りません"));
                // Triangles and edges are read just to get past them; their numbers are checked
                // for being numbers and then dropped.
                if (per != 4) continue;
                for (long long x : v)
                    if (!have_vertices || x < 1 || x > m.nnodes()) return bad(in_lang("a tetrahedron names no vertex", "ない頂点を指す四面体があります"));
                for (long long x : v) m.tet.push_back(static_cast<int>(x - 1));
                m.region.push_back(static_cast<int>(std::clamp<long long>(ref, -1000000, 1000000)));
            }
        } else {
            // The length of an unknown section cannot be told, so it cannot be skipped.
            return bad(in_lang("unknown section " + key, "不明なセクション " + key));
        }
    }
    if (m.ntet() < 1) return bad(in_lang("no tetrahedron", "四面体がありません"));
    return true;
}

// zone holds one entry per tetrahedron, from 0 to nzone - 1, and is used as an index without a
// check. It takes the place of the mesh's own region numbers, which are not written.
bool write_fidap(const std::string& path, const TetMesh& m, const std::vector<int>& zone, int nzone,
                 std::string& err) {
    kz::clear_write_refusal();
    kz::AtomicFile file(path, true);
    std::FILE* fp = file.handle();
    bool ok = file.is_open();
    int error = 0;
    if (ok)
        ok = std::fprintf(fp,
                          "** FIDAP NEUTRAL FILE\n%s\nVERSION    8.01\n date\n"
                          "   NO. OF NODES   NO. ELEMENTS NO. ELT GROUPS          NDFCD          NDFVL\n"
                          "%15d%15d%15d%15d%15d\n",
                          "tetrahedral mesh in zones", m.nnodes(), m.ntet(), nzone, 3, 3) > 0;
    if (ok) ok = std::fprintf(fp, "NODAL COORDINATES\n") > 0;
    // Saved at once, before other calls can change errno.
    if (!ok) error = errno;
    // After a failed header the writer gets a null handle, so the calls below write nothing and
    // the failure is handled in one place at the end.
    LineWriter out(ok ? fp : nullptr);
    // each line as "%10d %.9g %.9g %.9g" and "%8d %8d %8d %8d %8d" would print it ("C" locale)
    out.lines(m.nnodes(), 24 + 3 * 24, [&](std::int64_t i, char* at) {
        const double* p = &m.xyz[3 * static_cast<std::size_t>(i)];
        at = put_int(at, i + 1, 10, ' ');
        at = put_real(at, p[0], 9, ' '), at = put_real(at, p[1], 9, ' ');
        return put_real(at, p[2], 9, '\n');
    });
    out.text("BOUNDARY CONDITIONS\nELEMENT GROUPS\n");
    // the tetrahedra of each zone, in their order
    std::vector<std::size_t> first(static_cast<std::size_t>(nzone) + 1, 0);
    // A counting sort: counts go one place further on, so that the running sums become start
    // positions. Zones 1, 0, 1 give the counts 0, 1, 2, then the starts 0, 1, 3 and the members 1,
    // 0, 2.
    for (int t = 0; t < m.ntet(); ++t) ++first[static_cast<std::size_t>(zone[static_cast<std::size_t>(t)]) + 1];
    for (std::size_t z = 1; z < first.size(); ++z) first[z] += first[z - 1];
    std::vector<int> members(static_cast<std::size_t>(m.ntet()));
    {
        // A copy that moves on as places are filled; first itself is still needed for the groups
        // below.
        std::vector<std::size_t> next(first.begin(), first.end() - 1);
        for (int t = 0; t < m.ntet(); ++t) members[next[static_cast<std::size_t>(zone[static_cast<std::size_t>(t)])]++] = t;
    }
    for (int z = 0; out.ok() && z < nzone; ++z) {
        const std::size_t from = first[static_cast<std::size_t>(z)], count = first[static_cast<std::size_t>(z) + 1] - from;
        // the group line in its columns: count at 25, nodes per element at 45, geometry at 76
        std::string line(88, ' ');
        // Overwrites blanks at a column counted from 0, so the following fields keep their places
        // whatever the length of a number.
        auto put = [&](std::size_t at, const std::string& t) { line.replace(at, t.size(), t); };
        put(0, "GROUP:");
        put(8, std::to_string(z + 1));
        put(15, "ELEMENTS:");
        put(25, std::to_string(count));
        put(35, "NODES:");
        put(45, "4");
        put(60, "GEOMETRY:");
        put(76, "5");
        put(80, "TYPE: 1");
        out.text((line + "\nENTITY NAME:   zone" + std::to_string(z + 1) + "\n").c_str());
        out.lines(static_cast<std::int64_t>(count), 5 * 24, [&](std::int64_t e, char* at) {
            const std::size_t k = from + static_cast<std::size_t>(e);
            const int* v = &m.tet[4 * static_cast<std::size_t>(members[k])];
            // Elements are numbered through the whole file and not anew in each group, because k
            // starts at the group's position in members.
            at = put_int(at, static_cast<long long>(k) + 1, 8, ' ');
            for (int c = 0; c < 3; ++c) at = put_int(at, v[c] + 1, 8, ' ');
            return put_int(at, v[3] + 1, 8, '\n');
        });
    }
    if (file.is_open() && (!ok || !out.ok())) {
        // The file is given up first, then the reason is noted: the header's own error if the
        // header failed, else the writer's, with EIO when none was told.
        file.abandon();
        kz::note_write_refusal(path, ok ? out.error() : error ? error : EIO);
    }
    if (!ok || !out.ok() || !file.commit()) {
        err = cannot_write(path);
        return false;
    }
    return true;
}

// Expects corner numbers within the mesh's nodes, as read_medit ensures. The lists are built in
// three passes, count, place and fill, and the neighbours are then found from them.
TetAdjacency::TetAdjacency(const TetMesh& m) : m_(m) {
    const int nt = m.ntet();
    const std::size_t nodes = static_cast<std::size_t>(m.nnodes());
    // the tetrahedra around each node, in ascending order: each part of the tetrahedra counts its own at each node,
    // each node's list then holds the parts' in their order
    start_.assign(nodes + 1, 0);
    around_.resize(4 * static_cast<std::size_t>(nt));
    {
        const int parts = kz::parts_for(nt, 1 << 16);
        std::vector<std::vector<int>> at(static_cast<std::size_t>(parts));
        kz::run_parts(parts, nt, [&](std::int64_t b, std::int64_t e, int p) {
            std::vector<int>& count = at[static_cast<std::size_t>(p)];
            count.assign(nodes, 0);
            for (std::size_t i = 4 * static_cast<std::size_t>(b); i < 4 * static_cast<std::size_t>(e); ++i)
                ++count[static_cast<std::size_t>(m.tet[i])];
        });
        kz::run_parts(kz::parts_for(static_cast<std::int64_t>(nodes), 1 << 14), static_cast<std::int64_t>(nodes),
                      [&](std::int64_t b, std::int64_t e, int) {
                          for (std::int64_t v = b; v < e; ++v) {
                              int before = 0;
                              for (std::vector<int>& count : at) {
                                  const int c = count[static_cast<std::size_t>(v)];
                                  // Turns a part's count into the place where its entries begin in
                                  // the node's list. Counts of 2, 0 and 3 become 0, 2 and 2, and
                                  // the total of 5 goes to the node's start entry for the sum
                                  // below.
                                  count[static_cast<std::size_t>(v)] = before;
                                  before += c;
                              }
                              start_[static_cast<std::size_t>(v) + 1] = before;
                          }
                      });
        for (std::size_t i = 1; i < start_.size(); ++i) start_[i] += start_[i - 1];
        // Must split the tetrahedra exactly as the counting pass did, with the same parts and
        // total. The parts then fill separate places without a lock.
        kz::run_parts(parts, nt, [&](std::int64_t b, std::int64_t e, int p) {
            std::vector<int>& next = at[static_cast<std::size_t>(p)];
            for (std::int64_t t = b; t < e; ++t)
                for (int k = 0; k < 4; ++k) {
                    const std::size_t v = static_cast<std::size_t>(m.tet[4 * static_cast<std::size_t>(t) + k]);
                    around_[static_cast<std::size_t>(start_[v] + next[v]++)] = static_cast<int>(t);
                }
        });
    }
    // the neighbour across each face: the first other tetrahedron (in ascending order) with the face, found at the
    // face's least node among the faces there that it is the least node of, matched by their two other nodes
    next_.assign(4 * static_cast<std::size_t>(nt), -1);
    const int nn = m.nnodes();
    kz::run_parts(kz::parts_for(nn, 1 << 12), nn, [&](std::int64_t begin, std::int64_t end, int) {
        struct At {
            // b and c are the face's other two nodes in ascending order, t the tetrahedron and f
            // the corner opposite the face. Sorting by b and c brings equal faces together, and t
            // after them puts the lowest tetrahedron first.
            int b, c, t, f;
            bool operator<(const At& o) const {
                return b != o.b ? b < o.b : c != o.c ? c < o.c : t != o.t ? t < o.t : f < o.f;
            }
        };
        std::vector<At> here;
        for (std::int64_t node = begin; node < end; ++node) {
            const int a = static_cast<int>(node);
            here.clear();
            for (int i = start_[static_cast<std::size_t>(a)]; i < start_[static_cast<std::size_t>(a) + 1]; ++i) {
                const int t = around_[static_cast<std::size_t>(i)];
                const int* v = &m.tet[4 * static_cast<std::size_t>(t)];
                for (int f = 0; f < 4; ++f) {
                    if (v[f] == a) continue;  // the face opposite a does not hold it
                    int o[2], k = 0;
                    for (int j = 0; j < 4; ++j)
                        if (j != f && v[j] != a && k < 2) o[k++] = v[j];
                    // A face is collected at its least node alone, so its entry is written by one
                    // thread. Corners 5, 2, 9, 7 have the face 5, 2, 7 opposite 9; it is taken at
                    // node 2 with b = 5 and c = 7. A tetrahedron that repeats node a yields too
                    // few others and is passed over.
                    if (k < 2 || o[0] < a || o[1] < a) continue;
                    here.push_back({std::min(o[0], o[1]), std::max(o[0], o[1]), t, f});
                }
            }
            std::sort(here.begin(), here.end());
            for (std::size_t g = 0; g < here.size();) {
                std::size_t e = g + 1;
                while (e < here.size() && here[e].b == here[g].b && here[e].c == here[g].c) ++e;
                for (std::size_t k = g; k < e; ++k) {
                    // the first of the others: the group's first, or for the first its second
                    const std::size_t other = k == g ? g + 1 : g;
                    int& n = next_[4 * static_cast<std::size_t>(here[k].t) + here[k].f];
                    n = other < e && here[other].t != here[k].t ? here[other].t : -1;
                }
                g = e;
            }
        }
    });
}

// Finds the lowest tetrahedron with the three nodes, leaving out not_this; -1 as not_this leaves
// out none. The nodes must be in range, since they index the lists directly.
int TetAdjacency::around(int a, int b, int c, int not_this) const {
    auto degree = [&](int x) { return start_[static_cast<std::size_t>(x) + 1] - start_[static_cast<std::size_t>(x)]; };
    // After these two swaps a is the node with the shortest list, so the fewest tetrahedra are
    // looked at. Being in that list already proves that a tetrahedron has a.
    if (degree(b) < degree(a)) std::swap(a, b);
    if (degree(c) < degree(a)) std::swap(a, c);
    for (int i = start_[static_cast<std::size_t>(a)]; i < start_[static_cast<std::size_t>(a) + 1]; ++i) {
        const int u = around_[static_cast<std::size_t>(i)];
        if (u == not_this) continue;
        const int* w = &m_.tet[4 * static_cast<std::size_t>(u)];
        const bool has_b = w[0] == b || w[1] == b || w[2] == b || w[3] == b;
        const bool has_c = w[0] == c || w[1] == c || w[2] == c || w[3] == c;
        if (has_b && has_c) return u;
    }
    return -1;
}

// Unlike around(), this checks its nodes, so callers may pass numbers from elsewhere. Repeated
// nodes are refused because they would match an edge instead of a face. *face is left unset when
// the result is -1.
int TetAdjacency::with_face(int a, int b, int c, int* face) const {
    const int n = m_.nnodes();
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n || a == b || b == c || a == c) return -1;
    const int u = around(a, b, c, -1);
    if (u < 0) return -1;
    const int* w = &m_.tet[4 * static_cast<std::size_t>(u)];
    // The face goes by the number of the corner opposite it, the one that is none of the three
    // nodes, which is also how the neighbour table is indexed.
    for (int k = 0; k < 4; ++k)
        if (w[k] != a && w[k] != b && w[k] != c) *face = k;
    return u;
}

// Builds the adjacency for this one call; a caller that needs it again should build it once and
// use the other overload.
std::vector<int> region_boundary(const TetMesh& m) { return region_boundary(m, TetAdjacency(m)); }

std::vector<int> region_boundary(const TetMesh& m, const TetAdjacency& adjacency) {
    // Row f is the face opposite corner f. With corners at the origin and along x, y and z, row 3
    // is origin, y, x, whose normal points to -z, away from the corner on z.
    static const int kFace[4][3] = {{1, 2, 3}, {0, 3, 2}, {0, 1, 3}, {0, 2, 1}};  // outward for positive tetrahedra
    const int nt = m.ntet();
    // each part's faces, then the parts in order
    const int parts = kz::parts_for(nt, 1 << 14);
    std::vector<std::vector<int>> found(static_cast<std::size_t>(parts));
    kz::run_parts(parts, nt, [&](std::int64_t begin, std::int64_t end, int p) {
        std::vector<int>& out = found[static_cast<std::size_t>(p)];
        for (std::int64_t t = begin; t < end; ++t)
            for (int f = 0; f < 4; ++f) {
                const int other = adjacency.neighbour(static_cast<int>(t), f);
                // each face once, from the side of the lower region (the outside counting as -1)
                if (other >= 0 && !(m.region[static_cast<std::size_t>(t)] < m.region[static_cast<std::size_t>(other)]))
                    continue;
                const int* v = &m.tet[4 * static_cast<std::size_t>(t)];
                for (int k = 0; k < 3; ++k) out.push_back(v[kFace[f][k]]);
            }
    });
    std::size_t total = 0;
    for (const auto& f : found) total += f.size();
    std::vector<int> out;
    out.reserve(total);
    // Joined in the order of the parts, so the triangles follow the order of the tetrahedra, three
    // node numbers for each.
    for (const auto& f : found) out.insert(out.end(), f.begin(), f.end());
    return out;
}

}  // namespace kz::tools
