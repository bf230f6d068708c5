// A FIDAP neutral mesh as mesher runs leave it, for the tests of its conversion into the model.
#pragma once

#include <sstream>
#include <string>

// A FIDAP neutral mesh of two tetrahedra sharing a face, in two element groups.
inline std::string fidap_two_tets() {
    std::ostringstream o;
    o << "** FIDAP NEUTRAL FILE\ntitle\nVERSION 8.6\n date\n   NO. OF NODES   NO. ELEMENTS\n5 2 2 3 3\n";
    o << "NODAL COORDINATES\n1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n5 1 1 1\n";
    o << "BOUNDARY CONDITIONS\nELEMENT GROUPS\n";
    for (int g = 0; g < 2; ++g) {
        std::string s(90, ' ');
        auto put = [&](size_t at, const std::string& t) { s.replace(at, t.size(), t); };
        put(0, "GROUP:");
        put(8, std::to_string(g + 1));
        put(15, "ELEMENTS:");
        put(25, "1");
        put(35, "NODES:");
        put(45, "4");
        put(60, "GEOMETRY:");
        put(76, "5");
        put(80, "TYPE: 1");
        o << s << "\nENTITY NAME: x\n";
        o << (g + 1) << (g == 0 ? " 1 2 3 4\n" : " 2 3 4 5\n");
    }
    return o.str();
}
