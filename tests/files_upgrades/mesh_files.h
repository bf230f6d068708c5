// What the surface-mesh file tests share: a record read back from a file.
#pragma once

#include "KZforms_mesh.h"
#include "files/loader_fixture.h"

namespace kz_test {

// A record filled by a reader, its arrays released with it.
struct ReadMesh {
    PRJform_mesh m{};
    ~ReadMesh() { KZforms_free_mesh(&m); }
};

}  // namespace kz_test
