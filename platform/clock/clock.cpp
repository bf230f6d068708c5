/*
 * Supplies real and virtual sleeping behind one interface, with real time read from the steady
 * clock, which changes of the system date don't move.
 */
#include "clock/clock.h"

#include <chrono>
#include <thread>

namespace kz::pf {

Millis SystemClock::now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::sleep_ms(Millis ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void VirtualClock::sleep_ms(Millis ms) {
    // Zero or negative times don't move the clock, but the short real pause below still happens.
    advance(ms);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
}

Clock& system_clock() {
    static SystemClock clock;
    return clock;
}

}  // namespace kz::pf
