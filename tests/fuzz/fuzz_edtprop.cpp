// The properties database of edit_prop: every input read once as the index (the entry count, the name and
// data-file lines, the section codes of the data file it names) and once as a data file named by an index (a
// section's header and rows loaded for each property). Seeds: an index and data files of both table types.
#include <string>

#include "fuzz_common.h"
#include "fuzz_studio.h"
#include "manipul/edt_prop/edt_prop.h"

namespace {

const char* const kIndex = "# properties\nPROPERTIES-DATABASE 2\nBone A\ndata.dat\nBone B\nsub\\b.dat\n";
const char* const kData =
    "# a data file\r\nYOUNG-VALUE 2 2\r\n1.0 0 3000 2 0\r\n0.2 0 1000 1.5 10\r\n\r\nPOISSON-VALUE 3 1\r\n1.5 0.3\r\n"
    "0.5 0.2\r\n1.0 0.25\r\nSTRESS-VALUE 2 0\r\n0.5 20\r\n0.7 25\r\nRELAX-VALUE 1\r\n0.5 0.1\r\n";
const char* const kDataB = "YIELD-VALUE 1 2\n0.1 0 5 1 0\nEND\nRELAX-VALUE 2 1\n0.1 0\n0.2 1\nEND  \n";

void read_database(const std::string& index) {
    OMobj_id ep = kz_fuzz::studio_object("edit_prop ep;\n", "ep");
    OMobj_id list = kz_fuzz::sub(ep, "info"), prop = kz_fuzz::sub(ep, "iout");
    if (KZfunc_edit_prop_fstock(index.c_str(), list) != 1) return;
    int nlist = 0;
    OMget_name_int_val(list, OMstr_to_name("nlist"), &nlist);
    for (int selected = 0; selected < nlist && selected < 2; ++selected)
        for (int menu = 0; menu < 5; ++menu) {
            int codes[6] = {}, code = 0;
            KZfunc_edit_prop_flags(list, 1, menu, selected, codes, &code);
            KZfunc_edit_prop_write(list, 1, menu, selected, prop);
        }
}

}  // namespace

void kz_fuzz::write_seeds(const std::string& dir) {
    put(in(dir, "index.db"), kIndex);
    put(in(dir, "data.dat"), kData);
    put(in(dir, "b.dat"), kDataB);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using kz_fuzz::put;
    const std::string d = kz_fuzz::scratch_folder("edtprop");
    put(d + "/index.db", data, size);
    put(d + "/data.dat", kData);
    read_database(d + "/index.db");
    put(d + "/index.db", "PROPERTIES-DATABASE 1\nentry\ndata.dat\n");
    put(d + "/data.dat", data, size);
    read_database(d + "/index.db");
    return 0;
}
