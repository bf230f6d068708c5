// The parts of a job tetrahedralised with TetGen: the part surfaces joined into one piecewise linear complex whose
// surfaces are kept (their triangles split where the size asks for it), a region for every space they enclose, each region sized by the part that
// holds it and spaces inside no part left empty.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tet_io.h"

namespace kz::tools {

struct MeshPart {
    std::string name;  // how messages name the part (its file)
    Surface surface;
    double target_edge_length = 0.05;  // relative to the diagonal of the part's bounding box
};

// What a job may use while TetGen meshes it; at the first bound it passes the job is refused, naming that bound.
// How long TetGen may take for a job in all; at the limit its pass is stopped.
constexpr int kTimeLimitSeconds = 600;

// The memory a TetGen pass may hold beyond what the mesher holds itself: what the machine has free when the job
// starts (less a tenth, for the mesher's own copy of the mesh and the rest of the machine), or the user's
// setting KZ_MESHER_MEMORY_MB (in MB) in its place, and never more than the job's own limits leave it: its
// control group's memory.max (a cluster's job) and its address-space limit (ulimit -v).
constexpr const char* kMemorySetting = "KZ_MESHER_MEMORY_MB";
// What gave a memory bound, which says how it can be raised.
enum class MemorySource { FreeMemory, Setting, ControlGroup, AddressSpace };
struct MemoryBound {
    long long mb = 0;  // 0: not yet found (mesh_parts finds the machine's when the job starts)
    MemorySource by = MemorySource::FreeMemory;
    long long claimed_mb = 0;  // what other mesher jobs claimed and do not hold yet, taken off the free memory
};
// What the machine and the job leave, in MB; kNoLimit where there is none or it cannot be found.
constexpr long long kNoLimit = -1;
struct MemoryFacts {
    long long free_mb = kNoLimit;           // the machine's available memory (MemAvailable)
    long long control_group_mb = kNoLimit;  // the control group's limit less what its tasks hold
    long long address_space_mb = kNoLimit;  // the address-space limit less what the mesher has mapped
    const char* setting = nullptr;          // KZ_MESHER_MEMORY_MB as it stands, nullptr when unset
};
// The facts of this machine and process now; the control group's room less what the other mesher jobs in it
// claimed beyond what they hold (others: each one's process and that MB, as MemoryClaim::others gives them).
MemoryFacts machine_memory(const std::vector<std::pair<long long, long long>>& others = {});
// What a control group leaves its tasks, in MB (its limit less what they hold, page cache that can be dropped not
// counted, and less what the other jobs within it claimed beyond what they hold; the least over the group and the
// groups above it), from the text of /proc/self/cgroup and the folder the control groups are mounted on
// (/sys/fs/cgroup: version 2, or version 1's memory controller below it); others holds each other job's
// /proc/PID/cgroup text and its claim left in MB. kNoLimit when no group there is limited.
long long control_group_room_mb(const std::string& proc_cgroup, const std::string& mount,
                                const std::vector<std::pair<std::string, long long>>& others = {});
// The memory the mesher jobs running on this machine have claimed: while a job meshes, its bound stands in a
// list beside the runtime folder's locks ("kz_mesher_memory.<user id>.claims", one line a job: its process, its
// start, its bound in MB: what it may come to hold), so that two jobs started together do not both count on the
// same free memory. A job takes from the machine's free memory, and from its control group's room, what the others
// (in that group) claimed and do not hold yet (a job's memory in use, its whole process tree's, is no longer free);
// the entries of jobs that ended are dropped. The list path is the runtime folder's unless given. A list or lock
// that is not the user's own plain file, or that others can write, is never read or written (refusal() says so).
class MemoryClaim {
public:
    explicit MemoryClaim(std::string list = std::string());
    ~MemoryClaim();
    MemoryClaim(const MemoryClaim&) = delete;
    MemoryClaim& operator=(const MemoryClaim&) = delete;
    // The other live jobs of the list: each one's process and the MB it claimed beyond what its processes hold now.
    std::vector<std::pair<long long, long long>> others();
    // Their sum.
    long long others_mb();
    // This job's bound entered into the list (replacing an entry it had).
    void claim(long long mb);
    // Empty, or why the list was not used (it is not the user's own).
    std::string refusal() const;

private:
    std::string list_;
    bool entered_ = false;
    bool refused_ = false;
};
// The bound the facts give; false with a message in err when the setting is no whole number of MB of 1 or more.
bool memory_bound(const MemoryFacts& facts, MemoryBound& bound, std::string& err);
// A bound in words, with what gave it and how to raise it: "the memory bound of 4096 MB (what this machine has
// free): ... or set KZ_MESHER_MEMORY_MB ...".
std::string memory_bound_text(const MemoryBound& bound);

// What ended a TetGen pass that handed nothing back, in words (a kill from outside the job said as what it most
// likely is: the system's out-of-memory killer).
struct ChildEnd;
std::string tetgen_end_text(const ChildEnd& end, const MemoryBound& bound);

// The least memory TetGen holds a tetrahedron of its mesh in, in bytes (its record of four corners and four
// neighbours, and the corners and region handed back): a job whose parts cannot be meshed in fewer tetrahedra
// than this fills its memory bound with is refused before TetGen starts.
constexpr double kLeastBytesPerTetrahedron = 100;

struct MeshOptions {
    double radius_edge = 1.5;  // TetGen's quality bound: largest circumradius to shortest edge ratio
    int time_limit_s = kTimeLimitSeconds;
    MemoryBound memory;  // the machine's when not given
    std::FILE* said = nullptr;  // where what the job notes on its way goes (a claim list it did not use)
};

// The fewest tetrahedra TetGen can make of the parts at their edge lengths, whatever their shape: no tetrahedron is
// larger than its size bound (the volume of a regular tetrahedron of the edge length), so no fewer than the largest
// part's volume over the largest size bound; and every surface triangle is the face of a tetrahedron, which has four.
// *part names the part whose volume or whose surface gives the number, *by_surface says which.
double least_tetrahedra(const std::vector<MeshPart>& parts, std::size_t* part = nullptr, bool* by_surface = nullptr);

// Tetrahedralises the parts. Every region of the mesh is numbered from 1; TetGen's size bound in it is the volume of
// a regular tetrahedron of the edge length of the innermost part that holds it. Each TetGen pass runs in a child
// process. false with a message in err, before anything is meshed, for a part that is flat (no thicker than the
// weld tolerance, or spanning fewer than three dimensions), a part that welds away among the others (smaller than
// the weld tolerance of them all), a memory setting that is no number, or parts whose fewest tetrahedra
// (least_tetrahedra) need more than the memory bound (kLeastBytesPerTetrahedron each); and when TetGen refuses the
// surfaces (crossing or touching triangles), crashes, leaves no tetrahedron, holds more than the memory bound or
// runs past opt.time_limit_s ("TetGen: " and what it said, how it ended or which bound stopped it).
bool mesh_parts(const std::vector<MeshPart>& parts, const MeshOptions& opt, TetMesh& out, std::string& err);

// The edge length a part asks for: its relative length times the diagonal of its bounding box.
double part_edge_length(const MeshPart& p);

}  // namespace kz::tools
