/*
 * Turns a command line into a finished file in two steps that meet only on disk. The first program
 * reads closed part surfaces, has them meshed as one, and writes the mesh with the triangles of
 * its region boundaries; the second reads both back, turns the tetrahedra positive, cuts the mesh
 * into zones and writes the element groups. Both work straight through: a helper returns false
 * with its message in why, and the program prints that through failed and stops. Staged files of
 * killed runs are cleared before anything is read.
 */
#include "tet_jobs.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <algorithm>
#include <vector>

#include <unistd.h>

#include "cmdline/cmdline.h"
#include "filter/KZfilter_ixforms.h"
#include "futil/KZbinio.h"
#include "futil/KZfutil.h"
#include "misc/KZcount.h"
#include "tet_io.h"
#include "threads/threads.h"
#include "tet_mesher.h"
#include "tet_zones.h"

namespace kz::tools {
namespace {

// Returns 1 so that a caller can print and leave in one statement. The usage branches drop that
// value and return kExitUsage instead.
int failed(std::FILE* err, const char* program, const std::string& what) {
    std::fprintf(err, "%s: %s\n", program, what.c_str());
    return 1;
}

// Keeps the separator, so a file name can be appended as it is: "job/inputs.json" gives "job/",
// and a bare "inputs.json" gives an empty string, which leaves the name relative to the working
// directory.
std::string folder_of(const std::string& path) {
    const std::size_t p = path.find_last_of("/\\");
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

// The whole text must be the number: "0.5" passes, while "0.5x", "+1" and an empty text are
// refused. from_chars also accepts "inf" and "nan", so isfinite is needed to keep them out. The
// decimal sign is a point in any locale.
bool number(const char* s, double& v) {
    const char* end = s + std::strlen(s);
    const auto r = std::from_chars(s, end, v);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(v);
}

// The tracked surface: the region boundaries of the mesh as float triangles.
bool write_tracked(const std::string& path, const TetMesh& m, std::string& err) {
    // Forgets a refusal left by an earlier write on this thread, so that cannot_write below does
    // not give its reason for this file.
    kz::clear_write_refusal();
    const std::vector<int> faces = region_boundary(m);
    // Binary STL stores 32-bit floats, so the coordinates are narrowed here. The order of the
    // nodes stays, and the node numbers in faces still fit.
    std::vector<float> xyz(m.xyz.begin(), m.xyz.end());
    // With no faces the writer is not called, so there is no system reason to quote and the
    // message names only the path.
    if (faces.empty() ||
        KZixforms_write_stl_binary(path.c_str(), static_cast<int>(faces.size() / 3), xyz.data(), faces.data()) != 1) {
        err = faces.empty() ? in_lang("cannot write " + path, path + " を書き込めません") : cannot_write(path);
        return false;
    }
    return true;
}

// The staged files that a run killed while it wrote output left beside it (and beside the files named after it),
// removed and said.
void remove_staged(const std::string& output, std::FILE* out) {
    const std::size_t slash = output.find_last_of("/\\");
    const std::string dir = slash == std::string::npos ? "." : output.substr(0, slash);
    const std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
    const int dead = kz::remove_dead_temps(dir, name);
    if (dead > 0)
        std::fprintf(out, "removed %s that a run which was killed left beside %s\n",
                     counted(dead, "staged file", "staged files").c_str(), output.c_str());
}

}  // namespace

int ftet_main(int argc, char** argv, std::FILE* out, std::FILE* err) {
    const char* const me = "FloatTetwild_bin.exe";
    std::string inputs, output;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option standing last without its value matches no branch that needs one and ends as
        // an unknown argument.
        const bool has_value = i + 1 < argc;
        if (a == "--inputs" && has_value) {
            inputs = argv[++i];
        } else if (a == "-o" && has_value) {
            output = argv[++i];
        } else if ((a == "--epsa" || a == "--stop-energy" || a == "--max-its" || a == "--max-threads") && has_value) {
            double v = 0;
            if (!number(argv[++i], v)) return failed(err, me, in_lang(a + " takes a number", a + " には数を指定します"));
            // the envelope, the optimisation's stop and its threads are TetGen's own matters
        } else if (a == "--use-general-wn") {
        } else {
            return failed(err, me, in_lang("unknown argument " + a, "不明な引数 " + a));
        }
    }
    if (inputs.empty() || output.empty()) {
        failed(err, me,
               kz::pf::in_language({"usage: FloatTetwild_bin.exe --inputs <part list> -o <mesh> [options] "
                                    "(FloatTetwild_bin.exe --help tells more)",
                                    "使い方: FloatTetwild_bin.exe --inputs <部品リスト> -o <メッシュ> [オプション] "
                                    "(詳しくは FloatTetwild_bin.exe --help)"}));
        return kz::pf::kExitUsage;
    }

    // nothing of an earlier run stays beside the new mesh: a run killed in its last moment left the old mesh beside
    // its new tracked surface, and its staged files
    {
        // Done before the part list is read, so a run that fails later leaves no older mesh that
        // could pass for its result. A file that is not there is no error.
        remove_staged(output, out);
        // (unlink: files only, whatever stands there otherwise is refused when it is written)
        ::unlink(output.c_str());
        ::unlink((output + "__tracked_surface.stl").c_str());
    }
    std::string why;
    std::vector<PartEntry> list;
    if (!read_part_list(inputs, list, why)) return failed(err, me, why);
    std::vector<MeshPart> parts(list.size());
    for (std::size_t p = 0; p < list.size(); ++p) {
        // An absolute name stands as it is; any other is taken from the list's folder, not the
        // working directory: "job/inputs.json" with "a.stl" opens "job/a.stl".
        const std::string path = list[p].name.front() == '/' ? list[p].name : folder_of(inputs) + list[p].name;
        if (!read_closed_surface(path, parts[p].surface, why)) return failed(err, me, why);
        parts[p].name = list[p].name;
        parts[p].target_edge_length = list[p].target_edge_length;
        // the part's target edge length is relative: times the diagonal of its bounding box
        double lo[3], hi[3];
        // Used only for the line printed below; part_edge_length works out the same diagonal
        // itself. A diagonal of 200 with a target of 0.05 gives an edge length of 10.
        const double diagonal = bounding_box(parts[p].surface.xyz.data(), parts[p].surface.npoints(), lo, hi);
        std::fprintf(out, "part %s: %d points, %d triangles, edge length %g mm (target_edge_length %g times the "
                     "diagonal %g mm of its bounding box)\n",
                     list[p].name.c_str(), parts[p].surface.npoints(), parts[p].surface.ntri(),
                     part_edge_length(parts[p]), parts[p].target_edge_length, diagonal);
    }
    TetMesh mesh;
    MeshOptions options;
    // mesh_parts prints here when it could not count the memory claims of other mesher jobs.
    options.said = out;
    if (!mesh_parts(parts, options, mesh, why)) return failed(err, me, why);
    // the tracked surface first: the mesh is in place only beside it
    const std::string tracked = output + "__tracked_surface.stl";
    if (!write_tracked(tracked, mesh, why)) return failed(err, me, why);
    // If the mesh cannot be written, the surface just written goes too, so neither is left without
    // the other.
    if (!write_medit(output, mesh, why)) {
        std::remove(tracked.c_str());
        return failed(err, me, why);
    }
    // mesh_parts numbers regions from 1 without gaps in what it hands to TetGen, so the highest
    // number serves as the count.
    int nregion = 0;
    for (int r : mesh.region) nregion = std::max(nregion, r);
    std::fprintf(out, "mesh %s: %s, %s, %s\n", output.c_str(), counted(mesh.nnodes(), "node", "nodes").c_str(),
                 counted(mesh.ntet(), "tetrahedron", "tetrahedra").c_str(),
                 counted(nregion, "region", "regions").c_str());
    return 0;
}

int zonecarve_main(int argc, char** argv, std::FILE* out, std::FILE* err) {
    const char* const me = "zonecarve.exe";
    double tol = 0;
    // The count is tested first, since argv[4] may be read only when all four arguments are there.
    // A tolerance of 0 is allowed.
    if (argc != 5 || !number(argv[4], tol) || tol < 0) {
        failed(err, me,
               kz::pf::in_language({"usage: zonecarve.exe <mesh> <tracked surface STL> <FIDAP file> <tolerance, 0 or "
                                    "more> (zonecarve.exe --help tells more)",
                                    "使い方: zonecarve.exe <メッシュ> <追跡表面 STL> <FIDAP ファイル> <許容差、0 以上> "
                                    "(詳しくは zonecarve.exe --help)"}));
        return kz::pf::kExitUsage;
    }
    remove_staged(argv[3], out);
    std::string why;
    TetMesh mesh;
    Surface surface;
    // The surface is read as loose triangles, neither welded nor checked for closure. The mesh
    // comes first, so why holds its message when both files are bad.
    if (!read_medit(argv[1], mesh, why) || !read_triangles(argv[2], surface, why)) return failed(err, me, why);
    // the zones' file holds positive tetrahedra: each turned that is not, the first flat one refused
    const int nt = mesh.ntet(), parts = kz::parts_for(nt, 1 << 14);
    // One slot for each part of the loop, so threads share no element and need no lock; -1 means
    // that the part met no flat tetrahedron.
    std::vector<int> flat(static_cast<std::size_t>(parts), -1);
    kz::run_parts(parts, nt, [&](std::int64_t begin, std::int64_t end, int p) {
        for (std::int64_t t = begin; t < end; ++t) {
            const double v = tet_volume6(mesh, static_cast<int>(t));
            if (!(v != 0)) {
                flat[static_cast<std::size_t>(p)] = static_cast<int>(t);
                return;
            }
            // Exchanging two corners flips the sign of the volume and keeps the shape: corners
            // (0,0,0), (1,0,0), (0,0,1), (0,1,0) give -1, and with the last two exchanged +1.
            if (v < 0) std::swap(mesh.tet[4 * static_cast<std::size_t>(t) + 2], mesh.tet[4 * static_cast<std::size_t>(t) + 3]);
        }
    });
    // Read in the order of the parts, so the tetrahedron named does not depend on which thread
    // finished first.
    for (const int t : flat)
        if (t >= 0) {
            // Counted from 1 as in the MEDIT file, so index 0 is reported as tetrahedron 1.
            const std::string n = std::to_string(t + 1);
            return failed(err, me, in_lang("tetrahedron " + n + " is flat", "四面体 " + n + " は平らです (体積がありません)"));
        }
    std::vector<int> zone;
    int nzone = 0;
    // The file is written only once carving has filled zone and nzone; a failed carve leaves the
    // output path untouched by write_fidap.
    if (!carve_zones(mesh, surface, tol, zone, nzone, why) || !write_fidap(argv[3], mesh, zone, nzone, why))
        return failed(err, me, why);
    std::fprintf(out, "%s: %s, %s in %s\n", argv[3], counted(mesh.nnodes(), "node", "nodes").c_str(),
                 counted(mesh.ntet(), "tetrahedron", "tetrahedra").c_str(), counted(nzone, "zone", "zones").c_str());
    return 0;
}

}  // namespace kz::tools
