// A mesher model of a unit cube (six tetrahedra on eight nodes) whose solid kinds, kind property codes, shell
// keys and special-material entries a test chooses; its shells are those the mesh filters make between kinds.
#pragma once

#include <cstdlib>
#include <vector>

#include "filter/KZfilter.h"
#include "project_fixture/project_fixture.h"

namespace kz_test {

inline kz_fixture::Geom cube(const std::vector<int32_t>& sokind, const std::vector<int32_t>& kind2prop,
                             const std::vector<int32_t>& shkeys, const std::vector<kz_fixture::SpecItem>& spec) {
    kz_fixture::Geom g;
    g.reconst = 0;
    g.nnodes = 8, g.nsolid = 6;
    for (int v = 0; v < 8; ++v)
        for (int c : {v & 1, (v >> 1) & 1, (v >> 2) & 1}) g.coords.push_back(static_cast<float>(c));
    g.solist = {0, 1, 3, 7, 0, 1, 5, 7, 0, 2, 3, 7, 0, 2, 6, 7, 0, 4, 5, 7, 0, 4, 6, 7};
    g.sokind = sokind;
    g.kind2prop = kind2prop;
    g.nkind = static_cast<int32_t>(kind2prop.size());
    int n = 0, *sh = nullptr, *kinds = nullptr;
    KZfilter_reconstruct_solid2shell(g.nsolid, g.solist.data(), g.sokind.data(), &n, &sh, &kinds);
    g.nshell = n;
    g.shlist.assign(sh, sh + 3 * n);
    g.shpairs.assign(kinds, kinds + 2 * n);
    std::free(sh);
    std::free(kinds);
    g.shkeylists = shkeys;
    g.nshkey = static_cast<int32_t>(shkeys.size() / 3);
    g.centre[0] = 0.5;
    kz_fixture::rotation(g.matrix);
    g.spec = spec;
    return g;
}

}  // namespace kz_test
