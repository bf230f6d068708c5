// The compute-device lists of the solver (gpgpu) and the AI segmentation (KZgpgpu_roiai) over devices that a test
// runtime stands in, and the memory estimate of memories against the worked example of its formula.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "00_gpu/KZgpgpu.h"
#include "gpu/gpu.h"
#include "module_fixture.h"
#include "sysinfo/sysinfo.h"

namespace {

// A runtime that answers with a fixed set of devices; count < 0 makes the count call fail.
class TestRuntime final : public kz::pf::GpuRuntime {
public:
    TestRuntime(int count, std::vector<kz::pf::GpuDevice> devices) : count_(count), devices_(std::move(devices)) {}
    int device_count(int* count) override {
        // On failure the count is left unwritten, so the code under test has to go by the non-zero
        // return value and not by the number.
        if (count_ < 0) return 35;
        *count = count_;
        return 0;
    }
    // The index is checked by at(), which throws past the end of the list. A count larger than the
    // device list therefore breaks the test with an exception instead of handing out garbage.
    int device_properties(int index, kz::pf::GpuDevice* out) override {
        *out = devices_.at(static_cast<size_t>(index));
        return 0;
    }
    // The comma operator binds weaker than the assignment: the version is stored first, then 0 is
    // returned as success.
    int driver_version(int* v) override { return *v = 12040, 0; }
    int runtime_version(int* v) override { return *v = 12020, 0; }

private:
    int count_;
    std::vector<kz::pf::GpuDevice> devices_;
};

kz::pf::GpuDevice device(const std::string& name, int major = 8, int minor = 6) {
    kz::pf::GpuDevice d;
    d.name = name;
    d.major = major;
    d.minor = minor;
    // 8 GiB, 8589934592 bytes. The ull suffix is needed because the value does not fit a 32-bit
    // int.
    d.total_global_mem = 8ull << 30;
    d.multi_processor_count = 46;
    return d;
}

std::vector<kz::pf::GpuDevice> named(int n) {
    std::vector<kz::pf::GpuDevice> v;
    for (int i = 0; i < n; ++i) v.push_back(device("Card " + std::to_string(i)));
    return v;
}

// Pins the language to C, so that the expected texts are the English ones, and undoes language and
// runtime after each test.
class Devices : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        setenv("XP_LANG", "C", 1);
    }
    void TearDown() override {
        // The runtime source is set through a free function and not held by the fixture, so it
        // must be taken back here or a later test could still see these devices.
        kz::pf::set_gpu_runtime_source({});
        unsetenv("XP_LANG");
        ModuleTest::TearDown();
    }
    // Every query from now on sees this runtime (null: no runtime at all).
    void stand_in(int count, std::vector<kz::pf::GpuDevice> devices, bool no_runtime = false) {
        // Captures by copy because the source is called after stand_in has returned; references to
        // its parameters would dangle. Each call builds a fresh runtime from the copied list.
        kz::pf::set_gpu_runtime_source([=]() -> std::unique_ptr<kz::pf::GpuRuntime> {
            if (no_runtime) return nullptr;
            return std::make_unique<TestRuntime>(count, devices);
        });
    }
    // Reads elements until the first index that cannot be read, so an array without elements gives
    // an empty vector. An unset string is kept as "" to hold its position, and each text is freed
    // here after copying.
    std::vector<std::string> entries(const std::string& path) {
        std::vector<std::string> out;
        const OMobj_id list = obj(path);
        for (int i = 0;; ++i) {
            char* text = nullptr;
            if (OMget_str_array_val(list, i, &text, 0) != 1) break;
            out.emplace_back(text ? text : "");
            std::free(text);
        }
        return out;
    }
};

// The solver list has five slots whatever is found; a slot without a device says None.
const std::vector<std::string> kNoneSolver = {"GPU No.1 (None)", "GPU No.2 (None)", "GPU No.3 (None)",
                                              "GPU No.4 (None)", "GPU No.5 (None)"};
// CPU takes index 0, so GPU No.n stands at index n here but at n-1 in the solver list.
const std::vector<std::string> kNoneSeg = {"CPU",        "GPU No.1 (None)", "GPU No.2 (None)",
                                           "GPU No.3 (None)", "GPU No.4 (None)", "GPU No.5 (None)"};

TEST_F(Devices, BothListsFollowTheDevicesFound) {
    struct Case {
        const char* what;
        int count;
        std::vector<kz::pf::GpuDevice> devices;
        bool no_runtime;
        std::vector<std::string> solver;
        int ngpu;
        std::vector<std::string> seg;
    };
    // The emulation device is counted by the runtime but must not be listed, hence ngpu 0 for a
    // count of 1. With seven devices the lists stop at Card 4 and ngpu is 5, not 7.
    const Case cases[] = {
        {"no CUDA runtime", 0, {}, true, kNoneSolver, 0, kNoneSeg},
        {"the count call fails", -1, {}, false, kNoneSolver, 0, kNoneSeg},
        {"no device", 0, {}, false, kNoneSolver, 0, kNoneSeg},
        {"only the emulation device", 1, {device("Emulation", 9999, 9999)}, false, kNoneSolver, 0, kNoneSeg},
        {"two devices", 2, named(2), false,
         {"GPU No.1 (Card 0)", "GPU No.2 (Card 1)", "GPU No.3 (None)", "GPU No.4 (None)", "GPU No.5 (None)"}, 2,
         {"CPU", "GPU No.1 (Card 0)", "GPU No.2 (Card 1)", "GPU No.3 (None)", "GPU No.4 (None)", "GPU No.5 (None)"}},
        {"seven devices", 7, named(7), false,
         {"GPU No.1 (Card 0)", "GPU No.2 (Card 1)", "GPU No.3 (Card 2)", "GPU No.4 (Card 3)", "GPU No.5 (Card 4)"}, 5,
         {"CPU", "GPU No.1 (Card 0)", "GPU No.2 (Card 1)", "GPU No.3 (Card 2)", "GPU No.4 (Card 3)",
          "GPU No.5 (Card 4)"}},
    };
    add("gpgpu", "gpu");
    add("KZgpgpu_roiai", "roiai");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stand_in(c.count, c.devices, c.no_runtime);
        set("gpu.visible", 0);
        set("roiai.active", 0);
        // The result of this run with the switches off is ignored; the run after switching on is
        // the one checked, and it has to replace the lists left by the previous case.
        run();
        set("gpu.visible", 1);
        set("roiai.active", 1);
        auto ran = run();
        ASSERT_EQ(ran.size(), 2u);
        for (const auto& r : ran) EXPECT_EQ(r.result, 1) << r.name;
        EXPECT_EQ(entries("gpu.stock.gpu_info"), c.solver);
        EXPECT_EQ(geti("roiai.ngpu"), c.ngpu);
        EXPECT_EQ(entries("roiai.gpu_info"), c.seg);
        // Even a missing runtime or a failed count call must stay silent: the lists just say None.
        EXPECT_TRUE(reports().empty()) << messages();
    }
}

TEST_F(Devices, SwitchedOffListsAreLeftAloneAndJapaneseSaysNone) {
    stand_in(1, named(1));
    add("gpgpu", "gpu");
    add("KZgpgpu_roiai", "roiai");
    // first updates with the switches off
    EXPECT_EQ(entries("gpu.stock.gpu_info"), std::vector<std::string>(5));
    // The solver list already has five unset elements, each read as "", while this list has no
    // elements yet.
    EXPECT_TRUE(entries("roiai.gpu_info").empty());
    // Changed after both modules were added, so the test also shows that the language is taken
    // when the lists are filled.
    setenv("XP_LANG", "ja", 1);
    stand_in(0, {});
    set("gpu.visible", 1);
    set("roiai.active", 1);
    run();
    EXPECT_EQ(entries("gpu.stock.gpu_info")[4], "GPU No.5 (なし)");
    EXPECT_EQ(entries("roiai.gpu_info")[1], "GPU No.1 (なし)");
    EXPECT_EQ(entries("roiai.gpu_info")[0], "CPU");
}

TEST_F(Devices, QueryCopiesTheDevicePropertiesAndCutsLongNames) {
    std::vector<kz::pf::GpuDevice> devs = named(7);
    devs[1].name = std::string(200, 'x');
    stand_in(7, devs);
    KgpuInfo info;
    ASSERT_EQ(KZgpgpu_getinfo(&info), 1);
    // The query itself returns all seven devices; the limit of five belongs to the lists.
    ASSERT_EQ(info.count, 7);
    EXPECT_STREQ(info.status, "");
    EXPECT_EQ(std::string(info.devices[1].name), std::string(120, 'x'));
    // This reference points into the array owned by info and must not be used after
    // KZgpgpu_freeinfo.
    const KgpuDevice& d = info.devices[6];
    EXPECT_STREQ(d.name, "Card 6");
    EXPECT_EQ(d.driver_version, 12040);
    EXPECT_EQ(d.runtime_version, 12020);
    EXPECT_EQ(d.major, 8);
    EXPECT_EQ(d.minor, 6);
    EXPECT_EQ(d.memory, 8ull << 30);
    EXPECT_EQ(d.processors, 46);
    KZgpgpu_freeinfo(&info);
    EXPECT_EQ(info.devices, nullptr);
    // a long name shows whole in a list entry, cut only to the device record's 120 characters
    add("gpgpu", "gpu");
    set("gpu.visible", 1);
    run();
    EXPECT_EQ(entries("gpu.stock.gpu_info")[1], "GPU No.2 (" + std::string(120, 'x') + ")");

    stand_in(-1, {});
    // A failed count call is not a failed query: it still returns 1, and the failure shows in the
    // status text, with a count of 0 and no array.
    ASSERT_EQ(KZgpgpu_getinfo(&info), 1);
    EXPECT_EQ(info.count, 0);
    EXPECT_EQ(info.devices, nullptr);
    EXPECT_STREQ(info.status, "cudaGetDeviceCount FAILED CUDA Driver and Runtime version may be mismatched.");
}

TEST_F(Devices, ThisMachineAnswersNoDevice) {
    kz::pf::set_gpu_runtime_source({});
    KgpuInfo info;
    ASSERT_EQ(KZgpgpu_getinfo(&info), 1);
    EXPECT_EQ(info.count, 0);
    EXPECT_EQ(info.devices, nullptr);
    // Freeing must also accept a result whose device array is null.
    KZgpgpu_freeinfo(&info);
}

// memories on a model with 100000 nodes, 500000 solids, no rubber and 20000 shells.
class Memories : public Devices {
protected:
    // Sets the four counts that memories reads through its link to geom.
    void model(int nodes, int solids, int rubber, int shells) {
        set("geom.nnodes", nodes);
        set("geom.nsolid", solids);
        set("geom.nrubb", rubber);
        set("geom.nshell", shells);
    }
};

TEST_F(Memories, EstimatesFollowTheSolverKind) {
    load("KgeomAfterForm geom;");
    add("memories", "mem", "in => <-.geom;");
    model(100000, 500000, 0, 20000);
    const std::string first = "Req. Mem.(MB)[rough estimation] : ";
    const std::string second = "Req. Mem. w/o Disc(MB)[rough estimation] : ";
    struct Case {
        int kind;
        std::string min, max;
    };
    // Kinds 1, 2 and -2 fill only the first text, -1 and 0 give both texts with equal numbers, and
    // kind 3 leaves both empty.
    const Case cases[] = {
        {1, first + "558", ""},        {2, first + "624", ""},           {-2, first + "2180", ""},
        {-1, first + "627", second + "2565"}, {0, first + "627", second + "2565"}, {3, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        set("mem.solv_kind", c.kind);
        auto ran = run();
        ASSERT_EQ(ran.size(), 1u);
        EXPECT_EQ(ran[0].result, 1);
        EXPECT_EQ(gets("mem.stock.solvmin_memories"), c.min);
        EXPECT_EQ(gets("mem.stock.solvmax_memories"), c.max);
    }
    std::uint64_t total = 0, avail = 0;
    ASSERT_TRUE(kz::pf::memory_mb(&total, &avail));
    xp_long shown = 0;
    ASSERT_EQ(OMget_long_val(obj("mem.stock.pc_total_memories"), &shown), 1);
    // The total is compared with a separate measurement. The cast turns a negative value into a
    // huge one, which fails here; zero is ruled out by the next check.
    EXPECT_EQ(static_cast<std::uint64_t>(shown), total);
    EXPECT_GT(shown, 0);
    EXPECT_TRUE(reports().empty()) << messages();
}

TEST_F(Memories, NoUsableModelShowsDashes) {
    load("KgeomAfterForm geom;");
    add("memories", "mem", "in => <-.geom;");
    set("mem.solv_kind", -1);
    // Either count being zero is enough for dashes: first no nodes, then no solids. Kind -1 is
    // used because it fills both texts, so both can be checked.
    for (auto counts : {std::vector<int>{0, 500000}, std::vector<int>{100000, 0}}) {
        model(counts[0], counts[1], 0, 0);
        run();
        EXPECT_EQ(gets("mem.stock.solvmin_memories"), "Req. Mem.(MB)[rough estimation] : ---");
        EXPECT_EQ(gets("mem.stock.solvmax_memories"), "Req. Mem. w/o Disc(MB)[rough estimation] : ---");
    }
    setenv("XP_LANG", "ja", 1);
    // A usable model after the dashes must bring the number back.
    model(100000, 500000, 0, 20000);
    set("mem.solv_kind", 1);
    run();
    // Only the label depends on the language; 558 is the same estimate as for kind 1 in English.
    EXPECT_EQ(gets("mem.stock.solvmin_memories"), "必要量(MB)[概算] : 558");
    EXPECT_TRUE(reports().empty()) << messages();
}

}  // namespace
