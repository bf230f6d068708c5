// The CT display readers read_ctmshort and read_ctmbyteunif: the header checked against the file, the crop box,
// the slices read in order and decoded, the outputs sized from the header. Seeds: volumes of both signs written
// with the project's CT writer.
#include <string>

#include "fuzz_common.h"
#include "fuzz_studio.h"
#include "inout/common/rd_ctvol.h"

void kz_fuzz::write_seeds(const std::string& dir) {
    for (const int sign : {0, 1}) write_ctm_seed(in(dir, sign ? "signed.ctm" : "unsigned.ctm"), sign);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kz_fuzz;
    const std::string base = scratch_folder("ctdisplay") + "/case";
    put(base + ".ctm", data, size);
    const std::string sys = base + ".sys";
    const char* network = "read_ctmshort rs;\nread_ctmbyteunif rb;\n";
    OMobj_id rs = studio_object(network, "rs"), rb = studio_object(network, "rb");
    for (const int downsize : {0, 2}) {
        KZfunc_read_ctmshort(sys.c_str(), 0, downsize, sub(rs, "out"), sub(rs, "info"));
        KZfunc_read_ctmbyteunif(sys.c_str(), downsize, sub(rb, "out"), sub(rb, "info"));
    }
    return 0;
}
