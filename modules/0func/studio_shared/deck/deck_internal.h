// What the card routines share: the deck unit and the one call through which every card is written.
#pragma once

#include <cstdint>
#include <vector>

#include "recio/recio.h"

namespace kz::deck {

constexpr int kDeckUnit = 32;  // the deck being written
constexpr int kReadUnit = 31;  // an older deck read for its analysis cards

using Value = kz::pf::recio::OutValue;
inline Value iv(int64_t v) { return Value(static_cast<long long>(v)); }
// A stored 0-based index written as its number (index + 1).
inline Value ix(int32_t index) { return Value(static_cast<long long>(index) + 1); }
inline Value rv(double v) { return Value(v); }

// The version-1 control card, by its keyword.
constexpr const char* kCntrlInitV1 = "('CNTRL INIT',I3,I2,3E10.3,I10,I8,15X,'1',2I1,F9.0,F10.0,F10.3)";
constexpr const char* kCntrlRestV1 = "('CNTRL REST',I3,I2,3E10.3,I10,I8,15X,'1',2I1,F9.0,F10.0,F10.3)";

// Writes one card (one formatted record) on the deck unit. false after a failed transfer: the flag is set and
// the unit closed, and the caller returns at once. A field that did not fit (written as asterisks) sets the
// flag too, but the card stays written and the caller goes on.
bool card(const char* fmt, const std::vector<Value>& values, int32_t* flag);

}  // namespace kz::deck
