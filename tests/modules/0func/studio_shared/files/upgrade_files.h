// What the upgrade tests share: a mesh record read back from a file, and the sweep over cut copies of a file.
#pragma once

#include <functional>
#include <string>

#include "forms/KZforms_mesh.h"
#include "modules/loader_fixture.h"

namespace kz_test {

// A record filled by a reader, its arrays released with it.
struct ReadMesh {
    PRJform_mesh m{};
    ~ReadMesh() { KZforms_free_mesh(&m); }
};

// Every shorter copy of the file at path (written whole by the caller) makes the upgrade fail and is left as it
// was.
inline void expect_cuts_refused(const std::string& path, const std::function<int()>& upgrade) {
    const Bytes whole = read_bytes(path);
    for (size_t n = 0; n < whole.size(); n += n < 64 ? 1 : 31) {
        const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(n));
        write_bytes(path, cut);
        ASSERT_EQ(upgrade(), -1) << n;
        ASSERT_EQ(read_bytes(path), cut) << n;
    }
}

}  // namespace kz_test
