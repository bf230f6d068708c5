// The V types of the two step loaders, read_solver and read_solvlite, come from one base type: read_solvlite has
// every member of read_solver but the parse check, the model field, the conditions and the change flag, in the
// same order with the same kinds, defaults and attributes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "om_internal.h"

namespace {

namespace kd = kz::kit::detail;

struct Member {
    std::string head;  // name and attributes
    std::string tree;  // its type, then the kit's dump of it: kind, value, array size and type, members below it
    bool operator==(const Member&) const = default;
};

// The members of an instance, in V order.
std::vector<Member> members(OMobj_id obj) {
    std::vector<Member> out;
    const kd::Obj* o = kd::get(obj);
    if (!o) return out;
    for (const auto& kid : o->kids) {
        const kd::Obj* m = kd::at(kid.second);
        if (!m) continue;
        std::string head = kd::name_str(m->name);
        if (m->notify) head += "<notify>";
        if (m->output) head += "<output>";
        if (m->nosave) head += "<nosave>";
        const std::string type = m->type ? m->type->name : "";
        out.push_back({head, "type " + type + "\n" + kz::kit::dump(kd::id_of(kid.second))});
    }
    return out;
}

std::vector<std::string> heads(const std::vector<Member>& ms) {
    std::vector<std::string> out;
    for (const Member& m : ms) out.push_back(m.head);
    return out;
}

using ResultReaderTypes = ModuleTest;

TEST_F(ResultReaderTypes, TheLightLoaderHasTheLoaderMembersButTheModelAndConditions) {
    load("read_solver full;\nread_solvlite lite;\n");
    std::vector<Member> full = members(obj("full"));
    const std::vector<Member> lite = members(obj("lite"));
    EXPECT_EQ(heads(full), (std::vector<std::string>{
                               "basename<notify>", "solvname<notify>", "maxstep<notify>", "parsechk<notify>",
                               "rtype<notify>", "step<notify>", "calcstep<notify>", "calctime<notify>",
                               "steparr<notify>", "timearr<notify>", "changed_type<notify>", "out<output>",
                               "out_info<output>", "out_c1<output>", "out_c2<output>", "out_c3<output>",
                               "out_c4<output>", "out_c5<output>", "out_e1<output>", "out_e2<output>",
                               "out_e3<output>", "result_change<output>", "errorNo<output>"}));
    // the counts the loaders publish, with their defaults
    EXPECT_EQ(full.at(12).tree, "type \ngroup out_info\n  int nnodes = 0\n  int nshell = 0\n  int nsolid = 0\n"
                                "  int bone_grp = 0\n  int othe_grp = 0\n  int rubb_grp = 0\n  int convergence = 2\n"
                                "  int iteration = 1\n  int shell_crack1 = 0\n  int shell_crack2 = 0\n"
                                "  int shell_crack3 = 0\n  int shell_compr1 = 0\n  int shell_compr2 = 0\n"
                                "  int shell_compr3 = 0\n  int shell_compr4 = 0\n  int shell_compr5 = 0\n"
                                "  int shell_compr6 = 0\n  int solid_crack = 0\n  int solid_compr1 = 0\n"
                                "  int solid_compr2 = 0\n");
    const std::vector<std::string> only_full = {"parsechk<notify>", "out_c1<output>", "out_c2<output>",
                                                "out_c3<output>",   "out_c4<output>", "out_c5<output>",
                                                "result_change<output>"};
    std::erase_if(full, [&](const Member& m) {
        return std::find(only_full.begin(), only_full.end(), m.head) != only_full.end();
    });
    EXPECT_EQ(lite, full);
}

}  // namespace
