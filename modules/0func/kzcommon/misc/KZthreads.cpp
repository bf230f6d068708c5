/*
 * Chooses how many threads to use and splits a range of n items among them, with the calling
 * thread taking part 0 and waiting for the others.
 */
#include "KZthreads.h"

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

namespace kz {

int thread_count() {
    if (const char* s = std::getenv("KZ_THREADS")) {
        char* end = nullptr;
        const long v = std::strtol(s, &end, 10);
        // Values such as "8x" or "0" are ignored and the hardware count is used; 4000 is cut to
        // 1024.
        if (end != s && *end == '\0' && v >= 1) return static_cast<int>(std::min<long>(v, 1024));
    }
    const unsigned hw = std::thread::hardware_concurrency();
    return hw ? static_cast<int>(std::min<unsigned>(hw, 1024)) : 1;
}

int parts_for(int64_t n, int64_t min_per_part) {
    // With n = 1000 and min_per_part = 300 this gives 3 parts at most.
    const int64_t by_size = std::max<int64_t>(1, n / std::max<int64_t>(1, min_per_part));
    return static_cast<int>(std::min<int64_t>(thread_count(), by_size));
}

void run_parts(int parts, int64_t n, const std::function<void(int64_t, int64_t, int)>& fn) {
    if (parts < 1 || n <= 0) return;
    auto part = [&](int p) { fn(part_begin(n, parts, p), part_begin(n, parts, p + 1), p); };
    std::vector<std::thread> pool;
    pool.reserve(static_cast<size_t>(parts - 1));
    for (int p = 1; p < parts; ++p) {
        try {
            pool.emplace_back(part, p);
        } catch (...) {
            part(p);  // no thread to be had: the part runs here
        }
    }
    part(0);
    for (auto& t : pool) t.join();
}

}  // namespace kz
