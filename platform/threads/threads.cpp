#include "threads/threads.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace kz {

int thread_count() {
    if (const char* s = std::getenv("KZ_THREADS")) {
        char* end = nullptr;
        const long v = std::strtol(s, &end, 10);
        if (end != s && *end == '\0' && v >= 1) return static_cast<int>(std::min<long>(v, 1024));
    }
    const unsigned hw = std::thread::hardware_concurrency();
    return hw ? static_cast<int>(std::min<unsigned>(hw, 1024)) : 1;
}

int parts_for(int64_t n, int64_t min_per_part) {
    const int64_t by_size = std::max<int64_t>(1, n / std::max<int64_t>(1, min_per_part));
    return static_cast<int>(std::min<int64_t>(thread_count(), by_size));
}

namespace {

// Threads kept waiting for parts: starting a thread costs up to a millisecond on some machines, as much as
// the whole work of many calls. A call queues its parts, runs part 0 and then takes its own parts that no
// thread has started, so it never waits for a part that nobody runs (a part may call run_parts again). Parts
// are started in order by whichever thread is free; a call with more parts than threads (at most
// thread_count() work on it) so balances parts of uneven work.
class Pool {
public:
    struct Job {
        const std::function<void(int64_t, int64_t, int)>* fn;
        int parts;
        int64_t n;
        int next = 1;  // next part to start
        int done = 0;  // parts finished
    };

    // The pool of this process; null in a child made by fork() of a process that has one (its threads stayed
    // behind in the parent), where the parts run one after another.
    static Pool* get() {
        static Pool* pool = new Pool;  // never destroyed: threads may still wait on it while the process ends
        return pool->pid_ == getpid() ? pool : nullptr;
    }

    void run(int parts, int64_t n, const std::function<void(int64_t, int64_t, int)>& fn) {
        Job job{&fn, parts, n};
        {
            std::unique_lock<std::mutex> lock(m_);
            add_threads(std::min(parts, thread_count()) - 1);
            jobs_.push_back(&job);
        }
        wake_.notify_all();
        run_part(job, 0);
        std::unique_lock<std::mutex> lock(m_);
        ++job.done;
        for (int p; (p = claim(job)) >= 0;) {
            lock.unlock();
            run_part(job, p);
            lock.lock();
            ++job.done;
        }
        finished_.wait(lock, [&] { return job.done == job.parts; });
    }

private:
    Pool() : pid_(getpid()) {}

    static void run_part(Job& job, int p) {
        (*job.fn)(part_begin(job.n, job.parts, p), part_begin(job.n, job.parts, p + 1), p);
    }

    // Under the lock: the job's next part to start (off the queue once all are started), or -1.
    int claim(Job& job) {
        if (job.next >= job.parts) return -1;
        const int p = job.next++;
        if (job.next == job.parts) jobs_.remove(&job);
        return p;
    }

    void finish(Job& job) {
        std::lock_guard<std::mutex> lock(m_);
        if (++job.done == job.parts) finished_.notify_all();
    }

    // Under the lock: at least `want` threads (as many as can be started).
    void add_threads(int want) {
        while (static_cast<int>(threads_) < want) {
            try {
                std::thread([this] { work(); }).detach();
            } catch (...) {
                return;  // no more threads to be had: the calls run their parts themselves
            }
            ++threads_;
        }
    }

    void work() {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            wake_.wait(lock, [&] { return !jobs_.empty(); });
            Job& job = *jobs_.front();
            const int p = claim(job);
            lock.unlock();
            run_part(job, p);
            finish(job);
            lock.lock();
        }
    }

    const pid_t pid_;
    std::mutex m_;
    std::condition_variable wake_, finished_;
    std::list<Job*> jobs_;  // jobs with parts not started
    size_t threads_ = 0;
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
