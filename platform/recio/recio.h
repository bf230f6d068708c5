// Fixed-column formatted record I/O: numbered units, and the edit descriptors the card decks
// use (literals, Iw, Iw.m, Fw.d, Ew.d[Ee], kP scale, nX, Aw, '/', repeat counts and groups),
// for output and input, in the "C" locale. One formatted write is one record (one line,
// ended by "\n") unless the format or the values ask for more.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace kz::pf::recio {

// Transfer status: 0 done, -1 end of file, positive on an error.
enum : int { kOk = 0, kEnd = -1, kErrFormat = 1, kErrValue = 2, kErrType = 3, kErrUnit = 4, kErrIo = 5 };

using OutValue = std::variant<long long, double, std::string>;

struct InValue {
    enum Kind { Int, Real, Text } kind = Int;
    long long i = 0;
    double r = 0.0;
    std::string s;
};

// ---- formatting without a unit ----
// Formats values into records (lines without line ends). Returns a transfer status.
int format_records(const std::string& fmt, const std::vector<OutValue>& values, std::vector<std::string>* records);
// Formats into one record; more than one record is a format error.
int format_record(const std::string& fmt, const std::vector<OutValue>& values, std::string* record);
// Reads values from records by the format; nvalues 0 reads one pass of the format's data
// descriptors. Running out of records is kEnd.
int parse_records(const std::string& fmt, const std::vector<std::string>& records, size_t nvalues,
                  std::vector<InValue>* out);
// Reads from one character buffer (an internal read).
int parse_record(const std::string& fmt, const std::string& record, size_t nvalues, std::vector<InValue>* out);

// ---- numbered units (process-wide) ----
enum class OpenMode { Replace, Old, Append };

// The first name_length bytes of name (a negative length counts as 0). Replace creates or
// empties the file; Old and Append need an existing file.
int unit_open(int unit, const char* name, int name_length, OpenMode mode);
int unit_open(int unit, const std::string& path, OpenMode mode);
// Closes the unit: kErrIo when a write of the unit failed before it or the close itself fails (errno set then); kOk
// for a unit that is not open.
int unit_close(int unit);
int unit_rewind(int unit);
bool unit_is_open(int unit);
// Writes one formatted statement's records.
int unit_write(int unit, const std::string& fmt, const std::vector<OutValue>& values);
// Reads the next record into *record, cut or blank-padded to width (0: as it stands).
int unit_read_record(int unit, std::string* record, size_t width = 100);
// Reads values of one formatted statement from the next record(s).
int unit_read(int unit, const std::string& fmt, size_t nvalues, std::vector<InValue>* out);

}  // namespace kz::pf::recio
