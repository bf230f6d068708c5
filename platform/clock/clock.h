// Time source for everything that polls: timers, process watches, socket waits.
// Production code uses the system clock; tests hand in a virtual clock and drive time.
#pragma once

#include <cstdint>

namespace kz::pf {

using Millis = std::int64_t;

class Clock {
public:
    virtual ~Clock() = default;
    virtual Millis now_ms() = 0;           // monotonic milliseconds
    virtual void sleep_ms(Millis ms) = 0;  // waits (or, virtually, moves time on)
};

// Monotonic wall time and real sleeping.
class SystemClock final : public Clock {
public:
    Millis now_ms() override;
    void sleep_ms(Millis ms) override;
};

// Time that only moves when asked: sleeping advances it at once (and yields the processor
// briefly so that real child processes polled in a loop get to run).
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(Millis start = 0) : now_(start) {}
    Millis now_ms() override { return now_; }
    void sleep_ms(Millis ms) override;
    void advance(Millis ms) { if (ms > 0) now_ += ms; }

private:
    Millis now_;
};

// The process-wide system clock.
Clock& system_clock();

}  // namespace kz::pf
