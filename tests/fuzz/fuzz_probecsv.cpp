// The probes' check of an existing CSV file: its lines counted (reads of at most 999 characters). Seeds: files
// the probes' CSV writer wrote.
#include <string>

#include "fuzz_common.h"
#include "mapper/common/probe_common.h"

void kz_fuzz::write_seeds(const std::string& dir) {
    kz::probe::CsvFile csv;
    csv.raw(kz::probe::geometry_header(true));
    csv.line({"1", "0.5", "-2", "1e-3"});
    csv.line({"2", std::string(1500, '7'), "", "\"quoted, cell\""});
    csv.write("probe", in(dir, "probe.csv").c_str());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = kz_fuzz::as_file(data, size, ".csv");
    for (const bool after_write : {false, true}) {
        int state = 0, lines = 0;
        kz::probe::file_check(path, &state, &lines, after_write);
    }
    return 0;
}
