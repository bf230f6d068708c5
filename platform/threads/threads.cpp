#include "threads/threads.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

namespace kz {

int processors_allowed(int mask_cpus, const std::vector<std::string>& quotas, int fallback) {
    int64_t n = mask_cpus > 0 ? mask_cpus : std::max(1, fallback);
    for (const std::string& text : quotas) {
        std::istringstream in(text);
        std::string quota, period;
        in >> quota >> period;
        int64_t q = 0, p = 100000;
        const auto number = [](const std::string& s, int64_t& v) {
            const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
            return r.ec == std::errc() && r.ptr == s.data() + s.size();
        };
        if (!number(quota, q) || q <= 0) continue;  // "max", -1 or unreadable: no limit
        if (!period.empty() && (!number(period, p) || p <= 0)) continue;
        n = std::min(n, (q + p - 1) / p);
    }
    return static_cast<int>(std::max<int64_t>(1, n));
}

namespace {

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A mount point's path as /proc/self/mountinfo writes it, its octal escapes (\040 for a space) decoded.
std::string mount_path(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto octal = [&](size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '7'; };
        if (s[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3) && s[i + 1] <= '3') {
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool has_word(std::string_view list, std::string_view word) {
    for (size_t b = 0; b <= list.size();) {
        size_t e = list.find(',', b);
        if (e == std::string_view::npos) e = list.size();
        if (list.substr(b, e - b) == word) return true;
        b = e + 1;
    }
    return false;
}

}  // namespace

std::vector<std::string> cgroup_quotas(const std::string& proc_cgroup, const std::string& mountinfo) {
    // this process's cgroup per hierarchy: "0::/path" (v2), "<n>:cpu,cpuacct:/path" (v1)
    std::string v2_path, v1_path;
    bool v2 = false, v1 = false;
    {
        std::istringstream lines(proc_cgroup);
        for (std::string line; std::getline(lines, line);) {
            const size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
            if (b == std::string::npos) continue;
            const std::string_view controllers = std::string_view(line).substr(a + 1, b - a - 1);
            if (line.compare(0, a, "0") == 0 && controllers.empty()) v2 = true, v2_path = line.substr(b + 1);
            else if (has_word(controllers, "cpu")) v1 = true, v1_path = line.substr(b + 1);
        }
    }
    std::vector<std::string> quotas;
    if (!v2 && !v1) return quotas;
    // where each hierarchy is mounted, and which of its cgroups the mount shows as its root
    std::istringstream lines(mountinfo);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream f(line);
        std::string id, parent, dev, root, point, options, field;
        f >> id >> parent >> dev >> root >> point >> options;
        while (f >> field && field != "-") {}
        std::string type, source, super;
        f >> type >> source >> super;
        const bool is_v2 = type == "cgroup2" && v2, is_v1 = type == "cgroup" && v1 && has_word(super, "cpu");
        if (!is_v2 && !is_v1) continue;
        const std::string own = is_v2 ? v2_path : v1_path, top = mount_path(root), base = mount_path(point);
        // the cgroup is not within what this mount shows
        if (top != "/" && (own.compare(0, top.size(), top) != 0 || (own.size() > top.size() && own[top.size()] != '/'))) continue;
        std::string rel = top == "/" ? own : own.substr(top.size());
        for (;;) {
            const std::string dir = base + (rel == "/" ? std::string() : rel);
            if (is_v2) {
                const std::string t = file_text(dir + "/cpu.max");
                if (!t.empty()) quotas.push_back(t);
            } else {
                const std::string q = file_text(dir + "/cpu.cfs_quota_us"), p = file_text(dir + "/cpu.cfs_period_us");
                if (!q.empty()) quotas.push_back(q.substr(0, q.find('\n')) + " " + p);
            }
            const size_t slash = rel.find_last_of('/');
            if (rel.empty() || rel == "/" || slash == std::string::npos) break;
            rel = slash == 0 ? "/" : rel.substr(0, slash);
        }
        if (is_v2) v2 = false;  // one mount of each hierarchy is enough
        else v1 = false;
    }
    return quotas;
}

std::vector<int> affinity_processor_ids() {
    for (int size = 1024; size <= (1 << 20); size *= 2) {
        cpu_set_t* set = CPU_ALLOC(size);
        if (!set) return {};
        const size_t bytes = CPU_ALLOC_SIZE(size);
        const int rc = sched_getaffinity(0, bytes, set);
        std::vector<int> ids;
        if (rc == 0)
            for (int cpu = 0; cpu < size; ++cpu)
                if (CPU_ISSET_S(cpu, bytes, set)) ids.push_back(cpu);
        CPU_FREE(set);
        if (rc == 0) return ids;
        if (errno != EINVAL) return {};  // EINVAL: the kernel's mask is wider than this one
    }
    return {};
}

int usable_processors() {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return processors_allowed(static_cast<int>(affinity_processor_ids().size()),
                              cgroup_quotas(file_text("/proc/self/cgroup"), file_text("/proc/self/mountinfo")),
                              online > 0 ? static_cast<int>(std::min<long>(online, 1 << 20)) : 1);
}

int thread_count() {
    if (const char* s = std::getenv("KZ_THREADS")) {
        char* end = nullptr;
        const long v = std::strtol(s, &end, 10);
        if (end != s && *end == '\0' && v >= 1) return static_cast<int>(std::min<long>(v, 1024));
    }
    // asked once: the answer comes from reading files of the system, which costs more than a short part
    static const int usable = std::min(usable_processors(), 1024);
    return usable;
}

int parts_for(int64_t n, int64_t min_per_part) {
    const int64_t by_size = std::max<int64_t>(1, n / std::max<int64_t>(1, min_per_part));
    return static_cast<int>(std::min<int64_t>(thread_count(), by_size));
}

namespace {

// Spins on a brief hold; yields now and then, so that a holder that lost its core gets it back.
class SpinLock {
public:
    void lock() {
        for (unsigned i = 1; held_.exchange(true, std::memory_order_acquire); ++i)
            while (held_.load(std::memory_order_relaxed)) {
                pause();
                if (++i % 256 == 0) std::this_thread::yield();
            }
    }
    void unlock() { held_.store(false, std::memory_order_release); }

    static void pause() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    }

private:
    std::atomic<bool> held_ = false;
};

// Threads kept waiting for parts: starting a thread can cost as much as the whole work of many calls. A call queues
// its parts, runs part 0 and then takes its own parts that no thread has started, so it never waits for a part that
// nobody runs (a part may call run_parts again). Parts are started in order by whichever thread is free; a call
// with more parts than threads (at most thread_count() work on it) so balances parts of uneven work.
//
// A pass is often a chain of short calls, and putting a thread to sleep and waking it can cost as much as a short
// call's whole work. So a thread that runs out of parts, and a caller whose parts still run elsewhere, watch for a
// millisecond before they sleep: longer than the usual step between a module's parallel calls, so that the threads
// are not put to sleep and woken again at each of them (docs/studio.md gives the costs that set it). A watching
// thread yields now and then, and sleeps at once when the yield gave its core to another thread for a while: on a
// machine busy with other work its watch would only take their time. The queue is held only to take a part, under a
// spin lock, as threads that all start at once would otherwise sleep on a mutex they each want for a moment.
class Pool {
public:
    struct Job {
        const std::function<void(int64_t, int64_t, int)>* fn;
        int parts;
        int64_t n;
        int next = 1;                // next part to start (under the queue's lock)
        std::atomic<int> done = 0;  // parts finished
    };

    // The pool of this process; null in a child made by fork() of a process that has one (its threads stayed
    // behind in the parent), where the parts run one after another.
    static Pool* get() {
        static Pool* pool = new Pool;  // never destroyed: threads may still wait on it while the process ends
        return in_child_ ? nullptr : pool;
    }

    void run(int parts, int64_t n, const std::function<void(int64_t, int64_t, int)>& fn) {
        add_threads(std::min(parts, thread_count()) - 1);
        Job job{&fn, parts, n};
        {
            std::lock_guard<SpinLock> hold(queue_lock_);
            jobs_.push_back(&job);
            posted_.fetch_add(1);
        }
        posted_.notify_all();
        run_part(job, 0);
        job.done.fetch_add(1);
        for (int p; (p = claim(job)) >= 0;) {
            run_part(job, p);
            job.done.fetch_add(1);
        }
        auto all_done = [&] { return job.done.load() == job.parts; };
        if (watch(all_done)) return;
        for (unsigned seen = finished_.load(); !all_done(); seen = finished_.load()) finished_.wait(seen);
    }

private:
    Pool() {
        jobs_.reserve(64);
        pthread_atfork(nullptr, nullptr, [] { in_child_ = true; });
    }

    static void run_part(Job& job, int p) {
        (*job.fn)(part_begin(job.n, job.parts, p), part_begin(job.n, job.parts, p + 1), p);
    }

    // Whether ready() came true within a short while of watching it.
    template <class Ready>
    static bool watch(Ready&& ready) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
        for (unsigned i = 1;; ++i) {
            if (ready()) return true;
            SpinLock::pause();
            if (i % 64 == 0) {
                const auto now = std::chrono::steady_clock::now();
                if (now > until) return false;
                // the core given to another thread for a while by a yield: it is wanted, so the watch ends
                if (i % 1024 == 0) {
                    std::this_thread::yield();
                    if (std::chrono::steady_clock::now() - now > std::chrono::microseconds(20)) return false;
                }
            }
        }
    }

    // The job's next part to start (the job leaves the queue once all are started), or -1.
    int claim(Job& job) {
        std::lock_guard<SpinLock> hold(queue_lock_);
        return claim_held(job);
    }
    int claim_held(Job& job) {
        if (job.next >= job.parts) return -1;
        const int p = job.next++;
        if (job.next == job.parts) jobs_.erase(std::find(jobs_.begin(), jobs_.end(), &job));
        return p;
    }

    // A part done. The job may end as soon as its count is up (its caller returns once it sees the last part
    // counted, and the job lives on the caller's stack), so it is not touched after that, its part count read
    // before; callers asleep wake on the count of finished jobs.
    void finish(Job& job) {
        const int parts = job.parts;
        if (job.done.fetch_add(1) + 1 != parts) return;
        finished_.fetch_add(1);
        finished_.notify_all();
    }

    // At least `want` threads (as many as can be started).
    void add_threads(int want) {
        if (threads_.load(std::memory_order_acquire) >= want) return;
        std::lock_guard<std::mutex> hold(start_);
        while (threads_.load(std::memory_order_relaxed) < want) {
            try {
                std::thread([this] { work(); }).detach();
            } catch (...) {
                return;  // no more threads to be had: the calls run their parts themselves
            }
            threads_.fetch_add(1, std::memory_order_release);
        }
    }

    void work() {
        for (;;) {
            Job* job = nullptr;
            int p = -1;
            unsigned seen;
            {
                std::lock_guard<SpinLock> hold(queue_lock_);
                if (!jobs_.empty()) {
                    job = jobs_.front();
                    p = claim_held(*job);
                }
                seen = posted_.load();
            }
            if (job) {
                run_part(*job, p);
                finish(*job);
                continue;
            }
            // a job posted after the look above has changed the count
            if (!watch([&] { return posted_.load() != seen; })) posted_.wait(seen);
        }
    }

    static inline bool in_child_ = false;  // set in a child made by fork() once the pool exists
    SpinLock queue_lock_;
    std::vector<Job*> jobs_;              // jobs with parts not started, oldest first
    std::atomic<unsigned> posted_ = 0;    // jobs posted, for threads waiting for one
    std::atomic<unsigned> finished_ = 0;  // jobs finished, for callers waiting for theirs
    std::mutex start_;
    std::atomic<int> threads_ = 0;
};

}  // namespace

void run_parts(int parts, int64_t n, const std::function<void(int64_t, int64_t, int)>& fn) {
    if (parts < 1 || n <= 0) return;
    Pool* pool = parts > 1 ? Pool::get() : nullptr;
    if (!pool) {
        for (int p = 0; p < parts; ++p) fn(part_begin(n, parts, p), part_begin(n, parts, p + 1), p);
        return;
    }
    pool->run(parts, n, fn);
}

}  // namespace kz
