// ccx's printout (the ".dat" file of the translated input) read into steps: each step's blocks of displacements
// and printed forces per node (set NALL and NREACT) and of stresses and strains per element (sets ESOLID and
// ESHELL).
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fea_ccx_results.h"
#include "threads/threads.h"

namespace kz::tools::ccx {

namespace {

bool numbers(std::string_view line, double* v, int n, size_t* end = nullptr) {
    const char* p = line.data();
    const char* e = p + line.size();
    for (int k = 0; k < n; ++k) {
        while (p < e && *p == ' ') ++p;
        const auto r = std::from_chars(p, e, v[k]);
        if (r.ec != std::errc()) return false;
        p = r.ptr;
    }
    if (end) *end = static_cast<size_t>(p - line.data());
    return true;
}

}  // namespace

bool read_printout(const KdeckModel& m, size_t nsteps, std::string_view text, const std::string& dat_path,
                   std::vector<Step>& steps, std::string* why) {
    auto fail = [&](const std::string& w) {
        if (why) *why = w;
        return false;
    };
    const int64_t nnodes = static_cast<int64_t>(m.coords.size() / 3);
    const int64_t nsolid = static_cast<int64_t>(m.solids.size() / 4), nshell = static_cast<int64_t>(m.shells.size() / 3);
    steps.assign(nsteps, Step());
    enum Block { kNone, kU, kRF, kSoS, kSoE, kShS, kShE } block = kNone;
    int64_t step = -1;
    double v[8];
    // The elements' lines (the bulk of the file) are kept aside as they are met, read over threads, then taken in
    // file order (before any line after them): a failure is the one the first bad line in the file gives.
    struct Pending {
        int64_t step;
        Block block;
        size_t from, size;
    };
    // at most kShare of them at a time, in buffers kept from share to share
    constexpr size_t kShare = size_t(1) << 15;
    std::vector<Pending> pending;
    pending.reserve(kShare);
    struct Read {
        bool ok;
        double v[8];
    };
    std::vector<Read> read;
    read.reserve(kShare);
    // a block's lines of an element, counted to two (a line printed twice is as wrong as one left out)
    auto count = [](uint8_t& lines) { lines = static_cast<uint8_t>(std::min(lines + 1, 2)); };
    auto take_pending = [&]() -> bool {
        read.resize(pending.size());
        const int64_t np = static_cast<int64_t>(pending.size());
        kz::run_parts(kz::parts_for(np, 4096), np, [&](int64_t lo, int64_t hi, int) {
            for (int64_t i = lo; i < hi; ++i)
                read[i].ok = numbers(std::string_view(text.data() + pending[i].from, pending[i].size), read[i].v, 8);
        });
        for (size_t i = 0; i < pending.size(); ++i) {
            const Pending& p = pending[i];
            const double* w = read[i].v;
            if (!read[i].ok)
                return fail("unreadable line in " + dat_path + ": " + std::string(text.data() + p.from, p.size));
            Step& d = steps[p.step];
            const int64_t e = static_cast<int64_t>(w[0]), ip = static_cast<int64_t>(w[1]);
            if (p.block == kSoS || p.block == kSoE) {
                if (e < 1 || e > nsolid || ip != 1) return fail("ccx printed an unknown solid " + std::to_string(e));
                std::copy(w + 2, w + 8, &(p.block == kSoS ? d.so_s : d.so_e)[6 * (e - 1)]);
                count(d.so_lines[2 * (e - 1) + (p.block == kSoS ? 0 : 1)]);
            } else {
                const int64_t sh = e - nsolid;
                if (sh < 1 || sh > nshell || ip < 1 || ip > 2 || !(m.shell_thickness[sh - 1] > 0))
                    return fail("ccx printed an unknown shell " + std::to_string(e));
                std::copy(w + 2, w + 8, &(p.block == kShS ? d.sh_s : d.sh_e)[12 * (sh - 1) + 6 * (ip - 1)]);
                count(d.sh_lines[4 * (sh - 1) + (p.block == kShS ? 0 : 2) + (ip - 1)]);
            }
        }
        pending.clear();
        return true;
    };
    // a failure met in the file's order: the kept lines before it first
    auto fail_after = [&](const std::string& w) { return take_pending() && fail(w); };
    for (size_t from = 0; from < text.size();) {
        const size_t nl = text.find('\n', from);
        const size_t to = nl == std::string::npos ? text.size() : nl;
        const std::string_view line(text.data() + from, to - from);
        from = to + 1;
        if (line.size() > 1 && line[1] >= 'a' && line[1] <= 'z') {  // a block head
            const bool solid = line.find("set ESOLID") != std::string::npos;
            const bool shell = line.find("set ESHELL") != std::string::npos;
            if (line.compare(1, 13, "displacements") == 0 && line.find("set NALL") != std::string::npos) {
                if (++step >= static_cast<int64_t>(nsteps)) return fail_after("ccx printed more steps than were asked");
                Step& d = steps[step];
                d.u.assign(3 * static_cast<size_t>(nnodes), 0.0);
                d.u_seen.assign(static_cast<size_t>(nnodes), 0);
                d.so_s.assign(6 * static_cast<size_t>(nsolid), 0.0);
                d.so_e = d.so_s;
                d.sh_s.assign(12 * static_cast<size_t>(nshell), 0.0);
                d.sh_e = d.sh_s;
                d.so_lines.assign(2 * static_cast<size_t>(nsolid), 0);
                d.sh_lines.assign(4 * static_cast<size_t>(nshell), 0);
                block = kU;
            } else if (step < 0) {
                block = kNone;
            } else if (line.compare(1, 6, "forces") == 0 && line.find("set NREACT") != std::string::npos) {
                block = kRF;
            } else if (line.compare(1, 8, "stresses") == 0) {
                block = solid ? kSoS : shell ? kShS : kNone;
            } else if (line.compare(1, 7, "strains") == 0) {
                block = solid ? kSoE : shell ? kShE : kNone;
            } else {
                block = kNone;
            }
            continue;
        }
        if (block == kNone || line.find_first_not_of(' ') == std::string::npos) continue;
        Step& d = steps[step];
        if (block == kU || block == kRF) {
            if (!numbers(line, v, 4)) return fail_after("unreadable line in " + dat_path + ": " + std::string(line));
            const int64_t n = static_cast<int64_t>(v[0]);
            if (n < 1 || n > nnodes) return fail_after("ccx printed an unknown node " + std::to_string(n));
            if (block == kU) {
                for (int k = 0; k < 3; ++k) d.u[3 * (n - 1) + k] = v[1 + k];
                d.u_seen[n - 1] = static_cast<char>(std::min(d.u_seen[n - 1] + 1, 2));  // counted to two too
            } else {
                d.rf_node.push_back(static_cast<int32_t>(n));
                d.rf.insert(d.rf.end(), v + 1, v + 4);
            }
            continue;
        }
        pending.push_back({step, block, static_cast<size_t>(line.data() - text.data()), line.size()});
        // taken a share at a time, so that what is kept aside stays small on a large model
        if (pending.size() >= kShare && !take_pending()) return false;
    }
    if (!take_pending()) return false;
    if (step + 1 != static_cast<int64_t>(nsteps))
        return fail("ccx printed " + std::to_string(step + 1) + " of " + std::to_string(nsteps) + " steps");
    return true;
}

}  // namespace kz::tools::ccx
