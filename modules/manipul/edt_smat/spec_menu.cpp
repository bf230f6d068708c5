// edit_spec_material: the selection record and the list menu (add a working item, delete a list entry, take a
// list entry into the working item for correction).
#include "manipul/edt_smat/edt_smat.h"

#include "manipul/edt_mat/KZmaterial_code.h"
#include "vacs/KZvacs.h"

using kz::specmat::fail;

int KZfunc_edit_spec_material_props(int menu, int menu0_listno, int menu1_master, int menu1_parts, int menu2_slave,
                                    int menu2_parts, OMobj_id spec_stock, OMobj_id iout, KspecSelection* sel) {
    *sel = KspecSelection{};
    auto valid = [](int m) { return m >= 0 && m <= 29; };
    if (menu == 1) {
        sel->side = 1;
        sel->material = valid(menu1_master) ? menu1_master : -1;
        sel->part = menu1_parts < 0 ? -1 : menu1_parts;
    } else if (menu == 2) {
        sel->side = 2;
        sel->material = valid(menu1_master) ? menu2_slave : -1;
        sel->part = menu2_parts < 0 ? -1 : menu2_parts;
    } else if (menu == 0) {
        int flag = 0;
        if (kz::specmat::read_flag(spec_stock, flag) != 1) return -1;
        int bprop[2] = {0, 0}, type = 0;
        if (flag == 0) {
            kz::material::GeomCounts c;
            if (kz::material::read_counts(iout, c, kz::specmat::kModule) != 1) return -1;
            if (menu0_listno >= 0 && menu0_listno < c.nspeckey) {
                if (KZvacs_get_geom_before_spec_param(iout, menu0_listno, bprop, &type) != 1)
                    return fail("KZvacs_get_geom_before_spec_param");
                sel->material = bprop[0];
            }
        } else if (flag == kz::specmat::kFlagAdd || flag == kz::specmat::kFlagCorrect) {
            sel->material = menu1_master;
        } else {
            if (KZvacs_get_geom_before_spec_param(spec_stock, 0, bprop, &type) != 1)
                return fail("KZvacs_get_geom_before_spec_param");
            sel->material = bprop[0];
        }
    }
    return 1;
}

int KZfunc_edit_spec_material_menu0set(int, int, int, const KspecSelection&, OMobj_id, OMobj_id, int* errorNo, int*,
                                       int*) {
    *errorNo = 0;
    return fail("not available");
}
