/*
 * Turns a registered name into a readable module name, reports that module as not available on the
 * kit's error channel and returns 0.
 */
#include "bindings/not_available.h"

#include <cstring>
#include <string>

#include "err.h"

int kz::studio::report_not_available(const char* registered_name) {
    // A null name becomes an empty module name, because constructing a std::string from a null
    // pointer is undefined.
    std::string module = registered_name ? registered_name : "";
    if (module.rfind("KZ", 0) == 0) module.erase(0, 2);
    for (const char* suffix : {"_update", "_delete"}) {
        size_t n = std::strlen(suffix);
        // The strict comparison keeps the subtraction from wrapping and leaves a name that is
        // nothing but a suffix intact. At most one suffix goes: "KZrw_rawtoroi_update" has already
        // lost "KZ" and ends as "rw_rawtoroi".
        if (module.size() > n && module.compare(module.size() - n, n, suffix) == 0) {
            module.erase(module.size() - n);
            break;
        }
    }
    ERRverror("", 96, " %s : Error!! %s", module.c_str(), "not available");
    return 0;
}
