// Status ranges (progress) and the stop request.
#include "om_internal.h"

using namespace kz::kit::detail;

namespace {

// Progress state. Entries of ranges are stored already converted to overall percent, so the top
// one alone is enough to place a value.
struct Status {
    std::vector<std::pair<double, double>> ranges;
    bool stop = false;
    int percent = 0;
    std::string text;
    std::function<void(int, const std::string&)> sink;
};

Status& ST() {
    static Status s;
    return s;
}

}  // namespace

int OMpush_status_range(int from, int to) {
    auto& s = ST();
    double lo = 0, hi = 100;
    if (!s.ranges.empty()) std::tie(lo, hi) = s.ranges.back();
    // from and to are percentages of the enclosing range: inside 50..100, pushing 0..50 gives
    // 50..75.
    s.ranges.emplace_back(lo + (hi - lo) * from / 100.0, lo + (hi - lo) * to / 100.0);
    return 1;
}

int OMpop_status_range() {
    auto& s = ST();
    if (s.ranges.empty()) {
        kit_report("OMpop_status_range without a pushed range; ignored");
        return 1;
    }
    s.ranges.pop_back();
    // A stop request survives the end of a nested range and is dropped with the outermost one.
    if (s.ranges.empty()) s.stop = false;
    return 1;
}

int OMstatus_check(int percent, const char* message, int* stop) {
    auto& s = ST();
    double lo = 0, hi = 100;
    if (!s.ranges.empty()) std::tie(lo, hi) = s.ranges.back();
    // Within 50..75, percent 50 gives 62.5, and the added 0.5 makes the cast yield 63.
    s.percent = static_cast<int>(lo + (hi - lo) * percent / 100.0 + 0.5);
    if (message) s.text = message;
    if (s.sink) s.sink(s.percent, s.text);
    if (stop) *stop = s.stop ? 1 : 0;
    // Percent 0 with an empty text clears the request, but only after *stop was filled, so this
    // call still reports it.
    if (percent == 0 && message && !*message) s.stop = false;
    return 1;
}

void kz::kit::set_status_sink(std::function<void(int, const std::string&)> sink) { ST().sink = std::move(sink); }
int kz::kit::status_percent() { return ST().percent; }
std::string kz::kit::status_text() { return ST().text; }
void kz::kit::request_stop(bool on) { ST().stop = on; }
int kz::kit::status_depth() { return static_cast<int>(ST().ranges.size()); }

namespace kz::kit::detail {
// The sink stays installed across a reset.
void reset_status() {
    ST().ranges.clear();
    ST().stop = false;
    ST().percent = 0;
    ST().text.clear();
}
}  // namespace kz::kit::detail
