/*
 * Builds the input text of two outside tetrahedral meshers. For the ICEM replay script, a driver
 * checks its arguments and then calls the section writers in the order the mesher has to run them:
 * load surfaces, add points, make curves, set sizes, mesh, smooth, export, clean up. Each section
 * appends to the open stream and returns 1 or -1, so the first failure stops the chain before the
 * file is committed. The fTetWild half composes a JSON part list and a shell job in memory and
 * then writes both into the work folder.
 */
#include "KZixforms_mesher.h"

#include <cmath>
#include <cstring>
#include <string>

#include "futil/KZbinio.h"
#include "filter/KZfilter_text.h"
#include "shscript/shscript.h"

namespace kz {
namespace {

std::string num3(double v) { return mesher_fixed(v, 3); }
std::string num6(double v) { return mesher_fixed(v, 6); }

// Pads to two digits, so 3 becomes "03" and 13 stays "13". STL file names, VX_STL family names and
// the Tcl variables of section 5 are all built from this form and have to agree.
std::string two(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

// A null stream or a short write gives -1. An empty string counts as written, because 0 bytes were
// asked for and 0 went out.
int put(std::FILE* fp, const std::string& s) {
    if (!fp) return -1;
    return std::fwrite(s.data(), 1, s.size(), fp) == s.size() ? 1 : -1;
}

// Script text exists for codes 0 to 6. The sections that test this return 1 without writing for
// any other code, so an unknown code is skipped and not reported as a failure.
bool has_code(int code) { return code >= 0 && code <= 6; }

// Surface group of the part at list position pos.
std::string surf_group(int code, int partno, int pos) {
    // Code 0 names a surface by its place in the list, counted from one; the other codes go by
    // part number. Part 5 at position 0 is MOVED_ORFN1/0 under code 0 and VX_STL.05/0 otherwise.
    // This follows section 1, which passes a VX_STL family to the converter only for nonzero
    // codes.
    if (code == 0) return "MOVED_ORFN" + std::to_string(pos + 1) + "/0";
    return "VX_STL." + two(partno) + "/0";
}

// The bytes are read as unsigned so that those from 0x80 up, as in UTF-8 names, pass. As signed
// chars they would be negative and fall under the 0x20 test.
bool has_control(const char* s) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p)
        if (*p < 0x20 || *p == 0x7f) return true;
    return false;
}

// A value that stands in the Tcl script: no control or Tcl-special characters; base names, which
// stand unquoted, no blanks either.
bool tcl_safe(const char* s, bool bare_word) {
    if (!s || has_control(s)) return false;
    // A blank in an unquoted name would split it into two Tcl arguments. The folder stands inside
    // quotes or braces in the script, so blanks are allowed there.
    const char* bad = bare_word ? "\"{}[]$;\\ " : "\"{}[]$;\\";
    return std::strpbrk(s, bad) == nullptr;
}

// Has to run before tcl_safe, which refuses backslashes: C:\icem\bin passes only once it is
// C:/icem/bin. Null becomes an empty string, so callers test for null themselves.
std::string slashes(const char* s) {
    std::string r = s ? s : "";
    for (char& c : r)
        if (c == '\\') c = '/';
    return r;
}

// Every listed number is later used as an index into the per-part arrays, so it must lie in 0 to
// KZ_MESHER_MAXPART - 1. A total of 0 is accepted even with a null list.
bool parts_ok(int total, const int* total_no) {
    if (total < 0 || total > KZ_MESHER_MAXPART) return false;
    if (total > 0 && !total_no) return false;
    for (int i = 0; i < total; ++i)
        if (total_no[i] < 0 || total_no[i] >= KZ_MESHER_MAXPART) return false;
    return true;
}

}  // namespace
}  // namespace kz

int KZixforms_write_icem_med_0(std::FILE* fp) { return kz::put(fp, "#\n# READ [0-13]:GROUP-NO\n#\n"); }

int KZixforms_write_icem_med_1(std::FILE* fp, int code, const char* stlbase, int partno) {
    if (!kz::has_code(code)) return 1;
    // With the base "vx_tmp", part 3 is read from ./vx_tmp03.stl, relative to the folder the
    // mesher runs in.
    const std::string file = std::string("./") + stlbase + kz::two(partno) + ".stl";
    std::string s = "# STL READ\nic_file_is_ascii " + file + "\n";
    if (code == 0) {
        s += "ic_run_application_exec . icemcfd/output-interfaces stl2df {\"" + file + "\" \"./tmpdm0.uns\"}\n";
        s += "ic_empty_tetin\nic_geo_import_mesh ./tmpdm0.uns 1 1\n";
    } else {
        s += "ic_run_application_exec . icemcfd/output-interfaces stl2df {\"" + file + "\" \"./tmpdm0.uns\" -fam VX_STL." +
             kz::two(partno) + "}\n";
        s += "ic_empty_tetin\nic_geo_import_mesh ./tmpdm0.uns 1 1\nic_boco_solver\n";
    }
    s += "ic_boco_clear_icons\nic_boco_nastran_csystem reset\nic_uns_set_modified 0\nic_geo_set_modified 0\n";
    // The script removes the STL file once it has been imported, so a replay uses up its surface
    // files and they must be written anew before another run.
    s += "cmd_rm \"./tmpdm0.uns\"\ncmd_rm \"" + file + "\"\n";
    return kz::put(fp, s);
}

// Points are packed x, y, z and named pnt.00, pnt.01 and so on by index; from 100 on the number
// simply takes three digits. Zero points write nothing, not even the family commands.
int KZixforms_write_icem_med_points(std::FILE* fp, int npoints, const float* points) {
    if (npoints == 0) return 1;
    if (npoints < 0 || !points) return -1;
    if (kz::put(fp, "# MAKE POINTS\nic_undo_group_begin\nic_geo_new_family GEOM\nic_boco_set_part_color GEOM\n") != 1)
        return -1;
    for (int i = 0; i < npoints; ++i) {
        const std::string s = "ic_point {} GEOM pnt." + kz::two(i) + " " + kz::num6(points[3 * i]) + "," +
                              kz::num6(points[3 * i + 1]) + "," + kz::num6(points[3 * i + 2]) + "\n";
        if (kz::put(fp, s) != 1) return -1;
    }
    return kz::put(fp, "ic_geo_delete_family GEOM\nic_undo_group_end\n");
}

namespace kz {
namespace {
// Shared frame of the curve sections: the CURVES family is created before the command and deleted
// after it, inside one undo group. The command must end with its own newline, because the closing
// lines are appended straight after it.
int curves_section(std::FILE* fp, const char* head, const std::string& command) {
    return put(fp, std::string(head) +
                       "ic_undo_group_begin\nic_geo_new_family CURVES\nic_boco_set_part_color CURVES\n" + command +
                       "ic_geo_delete_family CURVES\nic_undo_group_end\n");
}
}  // namespace
}  // namespace kz

// One command intersects everything at once. The bracketed family list is a Tcl call that the
// mesher evaluates at replay time, so no part numbers are needed here.
int KZixforms_write_icem_med_2complex(std::FILE* fp) {
    return kz::curves_section(fp, "# INTERSECT_SURFACE\n",
                              "ic_curve intersect CURVES crv.00 [ic_geo_list_families 0 1]\n");
}

// Each part comes as number and list position because surf_group uses one or the other depending
// on the code.
int KZixforms_write_icem_med_2(std::FILE* fp, int code, int part_i, int pos_i, int part_j, int pos_j) {
    if (!kz::has_code(code)) return 1;
    return kz::curves_section(fp, "# INTERSECT_SURFACE\n",
                              "ic_geo_intersect_surfs_by_groups {" + kz::surf_group(code, part_i, pos_i) + " " +
                                  kz::surf_group(code, part_j, pos_j) + "} CURVES {} {}\n");
}

int KZixforms_write_icem_med_3(std::FILE* fp, int code, int partno, int pos) {
    if (!kz::has_code(code)) return 1;
    return kz::curves_section(fp, "# EXTRACT_CURVE\n",
                              "ic_geo_extract_curves " + kz::surf_group(code, partno, pos) + " 2 20 0\n");
}

int KZixforms_write_icem_med_4(std::FILE* fp, int code, int emphasis, const double* so_size, double so_criterion,
                               int total, const int* total_no) {
    if (!kz::has_code(code)) return 1;
    // Maps the criterion linearly onto the edge value, printed with two decimals: 0 gives 0.05 and
    // 1 gives 0.20.
    const std::string edgec = kz::mesher_fixed(0.15 * so_criterion + 0.05, 2);
    std::string s = "# MESH PARAM (GLOBAL)\nic_undo_group_begin\n";
    // so_size holds three values in a fixed order: reference size, maximum size, natural size.
    const std::string ref = kz::num3(so_size[0]), max = kz::num3(so_size[1]), nat = kz::num3(so_size[2]);
    // The variants grow with the code: 1 adds igwall 0, and 2 and up also add gtrel 1. With
    // emphasis, gmax and gnat are written as 0.000, so so_size[1] and so_size[2] have no effect in
    // this section; the driver then takes the surface sizes from so_maxsiz. Emphasis is looked at
    // only for codes from 2 up.
    if (code == 0)
        s += "ic_set_meshing_params global 0 gref " + ref + " gmax " + max + " gfast 0 gedgec " + edgec +
             " gttol 0.001 gnat " + nat + " gcgap 1 gnatref 10\n";
    else if (code == 1)
        s += "ic_set_meshing_params global 0 gref " + ref + " gmax " + max + " gfast 0 gedgec " + edgec +
             " gttol 0.001 gnat " + nat + " gcgap 1 gnatref 10 igwall 0\n";
    else if (!emphasis)
        s += "ic_set_meshing_params global 0 gref " + ref + " gmax " + max + " gfast 0 gedgec " + edgec +
             " gttol 0.001 gtrel 1 gnat " + nat + " gcgap 1 gnatref 10 igwall 0\n";
    else
        s += "ic_set_meshing_params global 0 gref " + ref + " gmax 0.000 gfast 0 gedgec " + edgec +
             " gttol 0.001 gtrel 1 gnat 0.000 gcgap 1 gnatref 10 igwall 0\n";
    s += "ic_geo_params_update_show_size ref 0\nic_geo_params_update_show_size max 0\n"
         "ic_geo_params_update_show_size nat 0\n";
    for (int i = 0; i < total; ++i) {
        // The family names must match those of surf_group without the "/0" ending, including the
        // count from one under code 0.
        if (code == 0)
            s += "ic_geo_set_family_params MOVED_ORFN" + std::to_string(i + 1) + " internal_wall 0\n";
        else
            s += "ic_geo_set_family_params VX_STL." + kz::two(total_no[i]) + " internal_wall 0\n";
    }
    if (code != 0) s += "ic_coords_dir_into_global {0 0 0}\n";
    s += "ic_geo_set_periodic_data {axis {0 0 0} type none angle 0 base {0 0 0}}\nic_undo_group_end\n";
    return kz::put(fp, s);
}

// Creates a mesh density over the bounding box of one part, with maxsiz as its size. The box is
// not known here, so the section emits Tcl that asks the mesher for it at replay time. There is no
// test of the code in here; the driver makes it before calling.
int KZixforms_write_icem_med_5(std::FILE* fp, int partno, double maxsiz) {
    const std::string p = kz::two(partno);
    // Gives the Tcl text for one coordinate of a box corner: for part 3, which 1 and axis 0 it is
    // [lindex $pt031 0].
    auto pt = [&](int which, int axis) {
        return "[lindex $pt" + p + std::to_string(which) + " " + std::to_string(axis) + "]";
    };
    // Each row tells, for x, y and z in turn, which of the two opposite box corners supplies the
    // value. Row {2, 1, 2} takes x from the second corner, y from the first and z from the second.
    // The first four rows go round the face at the second z, the last four round the other face in
    // the same sense.
    static const int corner[8][3] = {{1, 1, 2}, {2, 1, 2}, {2, 2, 2}, {1, 2, 2},
                                     {1, 1, 1}, {2, 1, 1}, {2, 2, 1}, {1, 2, 1}};
    std::string s = "# MESH PARAM (BOUNDING-BOX)\n";
    s += "set snam" + p + " [ic_geo_get_objects surface VX_STL." + p + "]\n";
    s += "set bbox" + p + " [ic_geo_bounding_box \"surface {$snam" + p + "}\"]\n";
    s += "set pt" + p + "1 [lindex $bbox" + p + " 0]\n";
    s += "set pt" + p + "2 [lindex $bbox" + p + " 1]\n";
    // The list is quoted and not braced so that Tcl evaluates every lindex while setting the
    // variable. Braces inside a quoted string are plain characters and only group each corner's
    // three numbers.
    s += "set bbx" + p + " \" ";
    for (const auto& c : corner) s += "{" + pt(c[0], 0) + " " + pt(c[1], 1) + " " + pt(c[2], 2) + "} ";
    s += "\"\n";
    s += "ic_undo_group_begin\nic_geo_create_density den" + p + " " + kz::num3(maxsiz) + " $bbx" + p +
         " 0 0\nic_undo_group_end\n";
    return kz::put(fp, s);
}

int KZixforms_write_icem_med_6(std::FILE* fp, int code, int partno, int pos, double emax, double emin) {
    if (!kz::has_code(code)) return 1;
    return kz::put(fp, "# MESH PARAM (SURFACE)\nic_undo_group_begin\nic_set_meshing_params surface " +
                           kz::surf_group(code, partno, pos) + " emax " + kz::num3(emax) + " emin " + kz::num3(emin) +
                           " ehgt 0 edev 0 erat 0 ewid 0 hrat 0\nic_undo_group_end\n");
}

int KZixforms_write_icem_med_7(std::FILE* fp, int code, const char* stlbase, int so_corenum) {
    if (!kz::has_code(code)) return 1;
    const std::string b = stlbase, cores = std::to_string(so_corenum);
    const std::string save = code == 0 ? "ic_save_tetin " + b + ".tin\n" : "ic_save_tetin " + b + ".tin 0 0\n";
    // The mesher reads the .tin file named here, so the save command has to come before this one
    // in the script. Codes from 2 up add delete_auto 1.
    const std::string run = code <= 1 ? "ic_run_tetra " + b + ".tin ./" + b +
                                            ".uns run_cutter 1 run_smoother 0 n_processors " + cores +
                                            " in_process 1 auto_vol 1 log ./icem.log\n"
                                      : "ic_run_tetra " + b + ".tin ./" + b +
                                            ".uns run_cutter 1 delete_auto 1 run_smoother 0 n_processors " + cores +
                                            " in_process 1 auto_vol 1 log ./icem.log\n";
    // P and T carry no newline because codes 5 and 6 still append the processor count to them.
    const std::string P =
        "ic_smooth_elements map all upto 0.15 iterations 5 prism_warp_weight 0.5 fix_families {} metric {Aspect ratio} "
        "smooth TRI_3 float TETRA_4 laplace 1";
    const std::string T =
        "ic_smooth_elements map all upto 0.15 iterations 10 prism_warp_weight 0.5 fix_families {} metric {Aspect "
        "ratio} smooth TETRA_4 smooth TRI_3";
    std::string tri, tet;
    // Code 0 has its own triangle pass without prism_warp_weight but shares the tetrahedron pass
    // with codes 1 to 4.
    if (code == 0) {
        tri = "ic_smooth_elements map all upto 0.15 iterations 5 fix_families {} metric {Aspect ratio} smooth TRI_3 "
              "float TETRA_4 laplace 1\n";
        tet = T + "\n";
    } else if (code <= 4) {
        tri = P + "\n";
        tet = T + "\n";
    } else {
        tri = P + " n_processors " + cores + "\n";
        tet = T + " n_processors " + cores + "\n";
    }
    std::string s = "# MESHING TETRA\n" + save + "ic_undo_group_begin\n" + run;
    s += "ic_boco_clear_icons\nic_boco_nastran_csystem reset\nic_uns_set_modified 1\nic_geo_set_modified 1\n"
         "ic_undo_group_end\n";
    // The triangles are smoothed first, with the tetrahedra floating, for 5 iterations; the
    // tetrahedra follow with 10. Each pass is an undo group of its own.
    s += "# SMOOTHING TRI\nic_undo_group_begin\n" + tri + "ic_undo_group_end\n";
    s += "# SMOOTHING TETRA\nic_undo_group_begin\n" + tet + "ic_undo_group_end\n";
    return kz::put(fp, s);
}

int KZixforms_write_icem_med_8(std::FILE* fp, int code, const char* bindir, const char* stlbase,
                               const char* outbase) {
    if (!kz::has_code(code)) return 1;
    const std::string conv = kz::slashes(bindir) + "/icemcfd/output-interfaces/fidap";
    const std::string b = stlbase;
    std::string s = "# FIDAP OUTPUT\nic_boco_solver Fidap\nic_save_tetin " + b + ".tin 0 0\n";
    // The converter takes the mesh through -dom and the boundary file through -b, so both have to
    // be saved before the ic_exec line below.
    s += "ic_uns_renumber_elements all 1\nic_save_unstruct ./" + b + ".uns\nic_boco_save ./" + b + ".fbc\n";
    // Codes from 2 up brace the converter path and add -fam.
    if (code <= 1)
        s += "ic_exec \"" + conv + "\" -dom ./" + b + ".uns -b " + b + ".fbc -o ./" + outbase + " -tol 0.0\n";
    else
        s += "ic_exec {" + conv + "} -dom ./" + b + ".uns -b " + b + ".fbc -o ./" + outbase + " -tol 0.0 -fam\n";
    return kz::put(fp, s);
}

// Keeps a copy of geometry and mesh under a name of the caller's. It must run before section 10,
// which unloads both.
int KZixforms_write_icem_med_9(std::FILE* fp, const char* name) {
    const std::string n = name;
    return kz::put(fp, "# OPTION ICEM TET&UNS STOCK\nic_save_tetin " + n + ".tin 0 0\nic_uns_renumber_elements all 1\n"
                       "ic_save_unstruct ./" + n + ".uns\n");
}

int KZixforms_write_icem_med_10(std::FILE* fp, const char* stlbase) {
    const std::string b = stlbase;
    // Everything is unloaded before the files under the base name are removed. The converter's
    // output and the stock copy carry other names and stay, provided those names differ from
    // stlbase.
    return kz::put(fp, "# CLEAR\nic_boco_unload\nic_unload_mesh\nic_unload_tetin\nic_empty_tetin\n"
                       "ic_geo_set_modified 0\nic_csystem_display all 0\nic_csystem_set_current global\n"
                       "ic_geo_set_modified 0\ncmd_rm \"./" + b + ".tin\"\ncmd_rm \"./" + b + ".uns\"\ncmd_rm \"./" + b +
                       ".fbc\"\ncmd_rm \"./" + b + ".fbc_old\"\n");
}

int KZixforms_write_icem_med(const char* inputname, const char* stlbase, const char* bindir, const char* outbase,
                             int icem_vers, int total, const int* total_no, int so_emphasis, const double* so_size,
                             const int* so_edge, const double* so_mag, const double* so_maxsiz, const int* so_maxon,
                             int icem_stock, const char* icemoptname, int so_corenum, double so_criterion,
                             int npoints, const float* points) {
    // All arguments are checked before the output is opened, so a refused call leaves an existing
    // script as it was.
    if (!inputname || !*inputname) return -1;
    if (!kz::parts_ok(total, total_no)) return -1;
    if (!so_size || !so_edge || !so_mag || !so_maxsiz || !so_maxon) return -1;
    if (npoints < 0 || (npoints > 0 && !points)) return -1;
    // Names go into Tcl lines that the mesher executes: refuse what cannot stand there.
    const std::string conv_dir = kz::slashes(bindir);
    // The null test on bindir is needed because slashes turns null into an empty string, which
    // tcl_safe accepts.
    if (!bindir || !kz::tcl_safe(conv_dir.c_str(), false)) return -1;
    if (!kz::tcl_safe(stlbase, true) || !kz::tcl_safe(outbase, true)) return -1;
    if (icem_stock && !kz::tcl_safe(icemoptname, true)) return -1;

    const int code = icem_vers;
    // Emphasis counts only from code 4 up: code 3 with so_emphasis 1 runs as if it were off.
    const int E = code >= 4 ? so_emphasis : 0;
    kz::AtomicFile file(inputname, true);
    if (!file.is_open()) return -1;
    std::FILE* fp = file.handle();
    bool ok = KZixforms_write_icem_med_0(fp) == 1;
    for (int i = 0; ok && i < total; ++i) ok = KZixforms_write_icem_med_1(fp, code, stlbase, total_no[i]) == 1;
    ok = ok && KZixforms_write_icem_med_points(fp, npoints, points) == 1;
    if (E) {
        ok = ok && KZixforms_write_icem_med_2complex(fp) == 1;
    } else if (total >= 2) {
        // Visits each unordered pair once: three parts give (0,1), (0,2) and (1,2). A single part
        // has nothing to intersect.
        for (int i = 0; ok && i < total; ++i)
            for (int j = i + 1; ok && j < total; ++j)
                ok = KZixforms_write_icem_med_2(fp, code, total_no[i], i, total_no[j], j) == 1;
    }
    // The flags are indexed by part number, while the list position goes along for the names of
    // code 0.
    for (int i = 0; ok && i < total; ++i)
        if (so_edge[total_no[i]]) ok = KZixforms_write_icem_med_3(fp, code, total_no[i], i) == 1;
    ok = ok && KZixforms_write_icem_med_4(fp, code, E, so_size, so_criterion, total, total_no) == 1;
    // Section 5 writes for any code it is given, so codes above 6 have to be held back here.
    if (E && kz::has_code(code))
        for (int i = 0; ok && i < total; ++i)
            if (so_maxon[total_no[i]]) ok = KZixforms_write_icem_med_5(fp, total_no[i], so_maxsiz[total_no[i]]) == 1;
    for (int i = 0; ok && i < total; ++i) {
        const int p = total_no[i];
        // Without emphasis the global sizes are scaled per part: so_mag 0.5 with so_size[1] 2.0
        // and so_size[2] 0.5 gives emax 1.000 and emin 0.250. With emphasis the part's own maximum
        // is used directly and emin is 0.
        const double emax = E ? so_maxsiz[p] : so_mag[p] * so_size[1];
        const double emin = E ? 0.0 : so_mag[p] * so_size[2];
        ok = KZixforms_write_icem_med_6(fp, code, p, i, emax, emin) == 1;
    }
    ok = ok && KZixforms_write_icem_med_7(fp, code, stlbase, so_corenum) == 1;
    ok = ok && KZixforms_write_icem_med_8(fp, code, conv_dir.c_str(), stlbase, outbase) == 1;
    if (icem_stock) ok = ok && KZixforms_write_icem_med_9(fp, icemoptname) == 1;
    ok = ok && KZixforms_write_icem_med_10(fp, stlbase) == 1;
    ok = ok && kz::put(fp, "exit\n") == 1;
    // The commit below is reached only when every section and the final exit were written in full.
    if (!ok) return -1;
    return file.commit() ? 1 : -1;
}

int KZixforms_write_ftetwild_input(const char* bindir, const char* workdir, const int* ftw_parts,
                                   double ftw_global_idealsize, double ftw_global_tolerance, const int* ftw_simplify,
                                   const double* ftw_idealsize, const double* ftw_tolerance, double ftw_stop_energy,
                                   int ftw_max_iter, int so_corenum, int ftw_winding_flg, int total,
                                   const int* total_no) {
    if (!bindir || !workdir || kz::has_control(bindir)) return -1;
    if (!kz::parts_ok(total, total_no)) return -1;
    if (total > 0 && (!ftw_parts || !ftw_simplify || !ftw_idealsize || !ftw_tolerance)) return -1;
    auto finite = [](double v) { return std::isfinite(v); };
    // JSON has no form for NaN or infinity, and the same values also go onto the command line.
    if (!finite(ftw_global_idealsize) || !finite(ftw_global_tolerance) || !finite(ftw_stop_energy)) return -1;

    std::string json = "{\n  \"files\" : [\n";
    for (int i = 0; i < total; ++i) {
        const int p = total_no[i];
        double edge = ftw_global_idealsize, epsa = ftw_global_tolerance;
        bool simplify = false;
        // ftw_parts switches a part's own settings on; its tolerance also needs ftw_simplify. With
        // globals 1.0 and 0.001, a part with ideal size 0.5 and ftw_simplify 0 gets edge 0.5, epsa
        // 0.001 and skip_simplify true.
        if (ftw_parts[p]) {
            edge = ftw_idealsize[p];
            if (ftw_simplify[p]) {
                simplify = true;
                epsa = ftw_tolerance[p];
            }
        }
        // The per-part values are tested only where they are used, so a part on the global
        // settings may hold anything in its own entries.
        if (!finite(edge) || !finite(epsa)) return -1;
        // The comma goes before every entry but the first, since JSON allows none after the last.
        if (i > 0) json += ",\n";
        json += "    { \"name\": \"vx_tmp" + kz::two(p) + ".stl\", \"target_edge_length\": " + kz::num6(edge);
        json += simplify ? ", \"skip_simplify\": false" : ", \"skip_simplify\": true ";
        json += ", \"epsa\": " + kz::num6(epsa) + " }";
    }
    json += "\n  ]\n}";

    // The job runs with /bin/sh in the work folder: every value single-quoted, and it stops at
    // the first step that fails.
    std::string dir = kz::slashes(bindir);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    std::string mesher, carver;
    if (!kz::pf::sh_quote(dir + "/FloatTetwild_bin.exe", &mesher) || !kz::pf::sh_quote(dir + "/zonecarve.exe", &carver))
        return -1;
    std::string job = "#!/bin/sh\n";
    job += mesher + " --inputs inputs.json --epsa " +
           kz::num6(ftw_global_tolerance) + " -o ftet.mesh --stop-energy " + kz::num6(ftw_stop_energy) +
           " --max-its " + std::to_string(ftw_max_iter) + " --max-threads " + std::to_string(so_corenum);
    if (ftw_winding_flg == 1) job += " --use-general-wn";
    // Stopping here keeps the carver from working on an ftet.mesh left by an earlier run. The
    // carver is the last command, so its exit status becomes that of the job.
    job += " || exit 1\n";
    job += carver + " ftet.mesh ftet.mesh__tracked_surface.stl vx_tmp.FDNEUT 1e-5\n";

    std::string wd = workdir;
    while (wd.size() > 1 && (wd.back() == '/' || wd.back() == '\\')) wd.pop_back();
    // The inputs are committed before the job that reads them, so a new ftet.bat is not put in
    // place when inputs.json could not be written.
    for (const auto& [name, text] : {std::pair<std::string, const std::string*>{"/inputs.json", &json},
                                     std::pair<std::string, const std::string*>{"/ftet.bat", &job}}) {
        kz::AtomicFile file(wd + name, true);
        if (!file.is_open()) return -1;
        if (kz::put(file.handle(), *text) != 1 || !file.commit()) return -1;
    }
    return 1;
}
