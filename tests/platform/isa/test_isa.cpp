// The instruction-set setting: KZ_ISA names the form the kernels take, never one the processor lacks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "isa/isa.h"

namespace {

using kz::Isa;

Isa lower(Isa a, Isa b) { return static_cast<int>(a) < static_cast<int>(b) ? a : b; }

// This test program started again with KZ_ISA_REPORT=<file> writes the level it took from KZ_ISA (the first use
// of isa(), as in any program) to the file and ends before the tests' main starts.
const bool kReported = [] {
    if (const char* out = std::getenv("KZ_ISA_REPORT")) {
        std::ofstream(out) << kz::isa_name(kz::isa()) << "\n";
        _exit(0);
    }
    return false;
}();

std::string self_path() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

TEST(Isa, EachSettingNamesItsLevelCappedByTheProcessor) {
    const Isa top = kz::isa_of_processor();
    const struct {
        const char* text;
        Isa level;
    } cases[] = {{"default", Isa::plain}, {"avx2", lower(Isa::avx2, top)}, {"avx512", top},
                 {nullptr, top},          {"", top},                       {"AVX2", top},
                 {"sse", top}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(unset)");
        EXPECT_EQ(kz::isa_from_setting(c.text), c.level);
    }
    for (Isa l : {Isa::plain, Isa::avx2, Isa::avx512})
        if (static_cast<int>(l) <= static_cast<int>(top)) {
            EXPECT_EQ(kz::isa_from_setting(kz::isa_name(l)), l);
        }
}

TEST(Isa, TheLevelSetIsTheOneTheKernelsAsk) {
    const Isa was = kz::isa(), top = kz::isa_of_processor();
    EXPECT_EQ(kz::set_isa(Isa::plain), Isa::plain);
    EXPECT_EQ(kz::isa(), Isa::plain);
    EXPECT_FALSE(kz::isa_has(Isa::avx2));
    EXPECT_TRUE(kz::isa_has(Isa::plain));
    EXPECT_EQ(kz::set_isa(Isa::avx512), top);  // never above the processor
    EXPECT_EQ(kz::isa(), top);
    EXPECT_EQ(kz::isa_has(Isa::avx2), static_cast<int>(top) >= static_cast<int>(Isa::avx2));
    kz::set_isa(was);
}

TEST(Isa, AProgramTakesTheLevelOfItsEnvironment) {
    const std::string self = self_path();
    ASSERT_FALSE(self.empty());
    char dir[] = "/tmp/kz_isa_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string out = std::string(dir) + "/level";
    const Isa top = kz::isa_of_processor();
    for (Isa l : {Isa::plain, Isa::avx2, Isa::avx512}) {
        SCOPED_TRACE(kz::isa_name(l));
        const std::string cmd = "KZ_ISA=" + std::string(kz::isa_name(l)) + " KZ_ISA_REPORT=" + out + " '" + self + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        std::ifstream in(out);
        std::string name;
        in >> name;
        EXPECT_EQ(name, kz::isa_name(lower(l, top)));
    }
    std::remove(out.c_str());
    rmdir(dir);
}

}  // namespace
