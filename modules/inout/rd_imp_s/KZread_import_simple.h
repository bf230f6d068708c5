// Import of one surface as the current imported surface ("read_import_simple"), and the placement glyphs
// that the import modules share: the centre diamond and the direction arrows of the surface-offset group.
#pragma once

#include "om.h"

#define KZREAD_IMPORT_SIMPLE_NAME "read_import_simple"

int KZread_import_simple_update(OMobj_id obj, unsigned event_mask, int seq_num);

// ---- steps (1, or -1 after a report) ----
int KZfunc_read_import_simple_clear(OMobj_id base, OMobj_id offset, OMobj_id xform, OMobj_id info);
int KZfunc_read_import_simple_stl(const char* name, int icentre, float size, OMobj_id base, OMobj_id offset,
                                  OMobj_id xform, OMobj_id info);
int KZfunc_read_import_simple_stl_change(OMobj_id base, int icentre, float size, OMobj_id offset, OMobj_id info);
int KZfunc_read_import_simple_imp(const char* name, float size, OMobj_id base, OMobj_id offset, OMobj_id xform,
                                  OMobj_id info);
int KZfunc_read_import_simple_imp_change(OMobj_id base, float size, OMobj_id offset, OMobj_id info);
// Converts the mesh block of ROI slot 0-6 into the current surface and writes it as an import part file
// "<tmpname>0.stl"; written receives that name (512 bytes), empty when the block held no triangle.
int KZfunc_read_import_simple_mesh(const char* tmpname, OMobj_id mblock, int slot, float size, OMobj_id base,
                                   OMobj_id offset, OMobj_id xform, OMobj_id info, char* written);

// ---- what the import modules share ----
// A surface file read into arrays of its own, with the placement values of an import part file.
struct KimportFile {
    int nnodes = 0, ntri = 0;
    float* coord = nullptr;
    int* tris = nullptr;
    float axis[6], cent_point, cent_base[3], disp_point, disp_base[3], basesize, axes[9], cent_org[3], axes_org[9];
    KimportFile() = default;
    KimportFile(const KimportFile&) = delete;
    KimportFile& operator=(const KimportFile&) = delete;
    ~KimportFile();
    // An STL file (or an import part file read as STL) / an import part file with its placement. 1, or -1
    // after a report of the reader under the module's name.
    int read_stl(const char* module, const char* path);
    int read_imp(const char* module, const char* path);
};

// Placement glyphs of the surface-offset group.
// Writes the centre glyph's counts (6 nodes, 14 lines), position value and point and fills it with the
// diamond of size base × scale × 0.5; then the direction glyph's counts (78, 72), position value and point,
// filled with the arrows of length base × scale. With axes (three rows X, Y, Z) each glyph point (u, v, w)
// becomes u·X + v·Y + w·Z; without them the glyphs keep the global axes. 1, or -1 after a report of the
// failed call under the module's name.
int KZfunc_import_glyphs(const char* module, OMobj_id offset, const float* axes, float cent_point,
                         const float* cent_base, float disp_point, const float* disp_base, float base, float scale);
// Re-sizes both glyphs with their counts, position values, points and the local axes as they stand: the
// diamond of size base × scale × 0.5 and arrows of length base × scale, base being the stored "basesize"
// when base is below 0. 1, or -1 after a report.
int KZfunc_import_glyphs_resize(const char* module, OMobj_id offset, float base, float scale);
// The offset of a surface read from an import part file: base size S, point size S / 50, the file's local
// axes (three rows), the reference axis switched on, and both glyphs turned into the local axes.
int KZfunc_import_offset_from_file(const char* module, OMobj_id offset, const float* axis, float cent_point,
                                   const float* cent_base, float disp_point, const float* disp_base, float basesize,
                                   const float* axes, float scale);
// The largest side of a box (xmin, ymin, zmin, xmax, ymax, zmax).
float KZfunc_import_largest_side(const float* extents);
// Per-axis minimum and maximum of n points.
void KZfunc_import_extents(int n, const float* coord, float* extents);
