// The deck unit: opening a new deck, appending to an existing one, closing, and the write of one card.
#include <string>
#include <vector>

#include "KZdeck.h"
#include "deck_internal.h"

namespace recio = kz::pf::recio;

namespace kz::deck {

bool card(const char* fmt, const std::vector<Value>& values, int32_t* flag) {
    std::vector<std::string> records;
    if (recio::format_records(fmt, values, &records) != recio::kOk || records.size() != 1 ||
        recio::unit_write(kDeckUnit, "(A)", {Value(records[0])}) != recio::kOk) {
        *flag = 1;
        recio::unit_close(kDeckUnit);
        return false;
    }
    // no card carries an asterisk of its own: one in the record is a field that did not fit
    if (records[0].find('*') != std::string::npos) *flag = 1;
    return true;
}

}  // namespace kz::deck

namespace {

void fail_closed(int32_t* flag) {
    *flag = 1;
    recio::unit_close(kz::deck::kDeckUnit);
}

}  // namespace

void KZdeck_open_new(const char* name, const int32_t* name_length, int32_t* flag) {
    *flag = 0;
    if (recio::unit_open(kz::deck::kDeckUnit, name, *name_length, recio::OpenMode::Replace) != recio::kOk)
        fail_closed(flag);
}

void KZdeck_open_append(const char* name, const int32_t* name_length, int32_t* flag) {
    *flag = 0;
    const int unit = kz::deck::kDeckUnit;
    if (recio::unit_open(unit, name, *name_length, recio::OpenMode::Old) != recio::kOk ||
        recio::unit_rewind(unit) != recio::kOk) {
        fail_closed(flag);
        return;
    }
    // read to the end of the file, so that the next card is added after the last record
    std::string record;
    for (;;) {
        const int st = recio::unit_read_record(unit, &record, 100);
        if (st == recio::kEnd) return;
        if (st != recio::kOk) break;
    }
    fail_closed(flag);
}

void KZdeck_close(int32_t* flag) {
    recio::unit_close(kz::deck::kDeckUnit);
    *flag = 0;
}
