// The batch server's settings, its allow list and the state file of an entry.
#include <arpa/inet.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "batch_server.h"

namespace kz::batch {

namespace {

// A text of blanks only returns early, because substr would throw at position npos. Carriage
// returns count as blanks, so a settings file with CRLF line ends reads the same.
std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Splits at commas and drops empty items: "a, ,b" gives a and b. An empty value gives an empty
// list, which apply_setting refuses for listen but takes for allow.
std::vector<std::string> list(const std::string& v) {
    std::vector<std::string> out;
    std::istringstream is(v);
    std::string item;
    while (std::getline(is, item, ',')) {
        item = trim(item);
        if (!item.empty()) out.push_back(item);
    }
    return out;
}

// Reads a decimal integer with an optional K, M or G (powers of 1024) and accepts it only within
// lo to hi. Every numeric setting comes through here, so "jobs = 1K" means 1024. *out holds a
// usable number only after true.
bool whole_int(const std::string& v, long long lo, long long hi, long long* out) {
    if (v.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(v.c_str(), &end, 10);
    // strtoll tells an overflow only through errno, which is why it is cleared before the call; an
    // end that has not moved means there were no digits.
    if (errno != 0 || end == v.c_str()) return false;
    long long mult = 1;
    const std::string rest = end;
    if (rest == "K" || rest == "k")
        mult = 1LL << 10;
    else if (rest == "M" || rest == "m")
        mult = 1LL << 20;
    else if (rest == "G" || rest == "g")
        mult = 1LL << 30;
    else if (!rest.empty())
        return false;
    // Compares before multiplying, so that n * mult cannot overflow. With hi = 2147483647, "1G"
    // passes (1 against 1) and "2G" is refused. The division rounds toward zero, so the product is
    // checked once more: with lo = 1, "0K" passes here and fails below.
    if (n < lo / mult || n > hi / mult) return false;
    *out = n * mult;
    return *out >= lo && *out <= hi;
}

// The number is in host byte order: the first octet lands in the top bits, so allowed can make a
// prefix mask by shifting. On failure *out is left as it was and must not be read.
bool ipv4(const std::string& text, uint32_t* out) {
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
    *out = ntohl(a.s_addr);
    return true;
}

// Bytes as hexadecimal digits behind an "x" (so that an empty text is still one word).
std::string hex(const std::string& s) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "x";
    // Read as unsigned, a byte from 0x80 up cannot turn into a negative index of digits. "A b"
    // becomes x412062.
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Undoes hex and takes only the form hex writes, lower-case digits in pairs. An x and whole pairs
// make an odd length, so an even one is refused at once and h[i + 1] below stays within h. "x"
// alone gives an empty text.
bool unhex(const std::string& x, std::string* out) {
    if (x.empty() || x[0] != 'x' || x.size() % 2 == 0) return false;
    const std::string h = x.substr(1);
    out->clear();
    for (size_t i = 0; i < h.size(); i += 2) {
        auto v = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
        const int a = v(h[i]), b = v(h[i + 1]);
        if (a < 0 || b < 0) return false;
        *out += static_cast<char>(a * 16 + b);
    }
    return true;
}

}  // namespace

// Numbers are stored only after their range check, which also keeps the casts to int lossless. The
// two lists are stored before their items are checked, so after false *s may hold a refused list
// and is not to be used.
bool apply_setting(const std::string& key, const std::string& value, Settings* s, std::string* why) {
    long long n = 0;
    auto bad = [&](const char* what) {
        *why = "setting " + key + " = " + value + ": " + what;
        return false;
    };
    if (key == "listen") {
        s->listen = list(value);
        uint32_t a;
        for (const auto& l : s->listen)
            if (!ipv4(l, &a)) return bad("not an IPv4 address");
        if (s->listen.empty()) return bad("no address");
    } else if (key == "allow") {
        s->allow = list(value);
        for (const auto& r : s->allow) {
            const size_t slash = r.find('/');
            uint32_t a;
            if (!ipv4(r.substr(0, slash), &a)) return bad("not an IPv4 address");
            // The prefix is only checked here and the rule is kept as text; allowed reads the
            // number out of it again when it matches an address.
            if (slash != std::string::npos && !whole_int(r.substr(slash + 1), 0, 32, &n)) return bad("bad prefix");
        }
    } else if (key == "port") {
        if (!whole_int(value, 0, 65535, &n)) return bad("not a port");
        s->port = static_cast<int>(n);
    } else if (key == "jobs") {
        if (!whole_int(value, 1, 4096, &n)) return bad("not 1 to 4096");
        s->jobs = static_cast<int>(n);
    } else if (key == "max_file_size") {
        if (!whole_int(value, 1, (1LL << 31) - 1, &n)) return bad("not 1 byte to 2 GiB");
        s->max_file_size = n;
    } else if (key == "spool_limit") {
        if (!whole_int(value, 0, 1LL << 50, &n)) return bad("not a size");
        s->spool_limit = n;
    } else if (key == "stall_seconds") {
        if (!whole_int(value, 1, 3600, &n)) return bad("not 1 to 3600");
        s->stall_seconds = static_cast<int>(n);
    } else if (key == "idle_seconds") {
        if (!whole_int(value, 1, 86400, &n)) return bad("not 1 to 86400");
        s->idle_seconds = static_cast<int>(n);
    } else if (key == "max_clients") {
        if (!whole_int(value, 1, 1024, &n)) return bad("not 1 to 1024");
        s->max_clients = static_cast<int>(n);
    } else if (key == "max_clients_per_host") {
        if (!whole_int(value, 1, 1024, &n)) return bad("not 1 to 1024");
        s->max_clients_per_host = static_cast<int>(n);
    } else if (key == "slurm_retry_seconds") {
        if (!whole_int(value, 0, 86400, &n)) return bad("not 0 to 86400");
        s->slurm_retry_seconds = static_cast<int>(n);
    } else if (key == "slurm_cpus") {
        if (!whole_int(value, 1, 4096, &n)) return bad("not 1 to 4096");
        s->slurm_cpus = static_cast<int>(n);
    } else if (key == "runner") {
        if (value != "local" && value != "slurm") return bad("not local or slurm");
        s->runner = value;
    } else if (key == "spool") {
        s->spool = value;
    } else if (key == "programs") {
        s->programs = value;
    } else if (key == "partition") {
        s->partition = value;
    } else if (key == "slurm_bin") {
        s->slurm_bin = value;
    } else if (key == "log") {
        s->log = value;
    } else if (key == "ready_file") {
        s->ready_file = value;
    } else {
        *why = "unknown setting " + key;
        return false;
    }
    return true;
}

// Applies the file first and the overrides after it, so a later value replaces an earlier one,
// within the file too. An empty path means overrides alone. The first bad entry ends the reading,
// with the settings before it already in *s.
bool read_settings(const std::string& path, const std::vector<std::string>& overrides, Settings* s,
                   std::string* why) {
    if (!path.empty()) {
        std::ifstream f(path);
        if (!f) {
            *why = "the settings file " + path + " does not open";
            return false;
        }
        std::string line;
        while (std::getline(f, line)) {
            const size_t hash = line.find('#');
            // Cuts at the first # wherever it stands, so a value from the file cannot contain one;
            // overrides are not cut.
            if (hash != std::string::npos) line.resize(hash);
            line = trim(line);
            if (line.empty()) continue;
            // Only the first = separates key and value: "log = a=b" sets log to "a=b".
            const size_t eq = line.find('=');
            if (eq == std::string::npos) {
                *why = path + ": not a setting: " + line;
                return false;
            }
            if (!apply_setting(trim(line.substr(0, eq)), trim(line.substr(eq + 1)), s, why)) return false;
        }
    }
    for (const auto& o : overrides) {
        const size_t eq = o.find('=');
        if (eq == std::string::npos) {
            *why = "not a setting: " + o;
            return false;
        }
        if (!apply_setting(trim(o.substr(0, eq)), trim(o.substr(eq + 1)), s, why)) return false;
    }
    // Can be checked only after both sources are read, since runner and partition may stand in
    // either order, or one in the file and one in the overrides.
    if (s->runner == "slurm" && s->partition.empty()) {
        *why = "runner slurm needs a partition";
        return false;
    }
    return true;
}

// One matching rule is enough, and an empty list admits nobody. An address that is not dotted IPv4
// is refused whatever the rules say.
bool allowed(const std::vector<std::string>& rules, const std::string& addr) {
    uint32_t a;
    if (!ipv4(addr, &a)) return false;
    for (const auto& r : rules) {
        const size_t slash = r.find('/');
        uint32_t net;
        if (!ipv4(r.substr(0, slash), &net)) continue;
        int bits = 32;
        if (slash != std::string::npos) bits = std::atoi(r.c_str() + slash + 1);
        // For /24, 1 << 8 is 256, less 1 is 0xff, and the complement 0xffffff00 compares the first
        // three octets. /0 needs its own case, as shifting a 32-bit value by 32 is undefined; its
        // mask of 0 matches every address.
        const uint32_t mask = bits <= 0 ? 0 : bits >= 32 ? 0xffffffffu : ~((1u << (32 - bits)) - 1);
        if ((a & mask) == (net & mask)) return true;
    }
    return false;
}

// The state file holds these same words and parse_entry compares against them, so changing one
// makes stored entries in that state unreadable.
const char* state_name(State s) {
    switch (s) {
        case State::Scheduled: return "scheduled";
        case State::Running: return "running";
        case State::Stopping: return "stopping";
        case State::Analysed: return "analysed";
        case State::Fetched: return "fetched";
    }
    return "?";
}

// parse_entry reads this back word by word, so no value may be empty or contain a blank. That is
// why label and reason go through hex, and an empty job or mark is written as "-".
std::string format_entry(const Entry& e) {
    std::ostringstream os;
    os << "id " << e.id << "\nhost " << e.host << "\nlabel " << hex(e.label) << "\nrestart " << e.restart
       << "\nstate " << state_name(e.state) << "\ncode " << e.code << "\nkind " << e.kind << "\nattempt "
       << e.attempt << "\ngroup " << e.group << "\njob " << (e.job.empty() ? "-" : e.job) << "\nreason "
       << hex(e.reason) << "\nmark " << (e.mark.empty() ? "-" : e.mark) << "\nend\n";
    return os.str();
}

// Refuses an unknown key as well as a bad value, and may leave *e partly filled when it does. A
// new field needs a line in format_entry and a branch here; it must also raise the count at the
// end, or stay out of it as mark does.
bool parse_entry(const std::string& text, Entry* e) {
    std::istringstream is(text);
    std::string key, value;
    bool ended = false;
    int seen = 0;
    while (is >> key) {
        if (key == "end") {
            ended = true;
            break;
        }
        if (!(is >> value)) return false;
        long long n = 0;
        auto num = [&](long long lo, long long hi) { return whole_int(value, lo, hi, &n); };
        if (key == "id") {
            if (!num(1, 1LL << 30)) return false;
            e->id = static_cast<int>(n);
        } else if (key == "host") {
            uint32_t a;
            if (!ipv4(value, &a)) return false;
            e->host = value;
        } else if (key == "label") {
            if (!unhex(value, &e->label) || e->label.size() >= 4096) return false;
        } else if (key == "restart") {
            if (!num(1, 3)) return false;
            e->restart = static_cast<int>(n);
        } else if (key == "state") {
            bool ok = false;
            for (State s : {State::Scheduled, State::Running, State::Stopping, State::Analysed, State::Fetched})
                if (value == state_name(s)) {
                    e->state = s;
                    ok = true;
                }
            if (!ok) return false;
        } else if (key == "code") {
            if (!num(-(1LL << 31), (1LL << 31) - 1)) return false;
            e->code = static_cast<int>(n);
        } else if (key == "kind") {
            if (!num(0, 3)) return false;
            e->kind = static_cast<int>(n);
        } else if (key == "attempt") {
            if (!num(0, 1 << 20)) return false;
            e->attempt = static_cast<int>(n);
        } else if (key == "group") {
            if (!num(0, 1 << 30)) return false;
            e->group = static_cast<pid_t>(n);
        } else if (key == "job") {
            e->job = value == "-" ? "" : value;
        } else if (key == "reason") {
            if (!unhex(value, &e->reason)) return false;
        } else if (key == "mark") {
            e->mark = value == "-" ? "" : value;
            // Cancels the ++seen below, so the count comes out the same with a mark or without
            // one.
            --seen;  // (state files of earlier servers have none)
        } else {
            return false;
        }
        ++seen;
    }
    // The 11 are the required keys, id to reason. The closing "end" shows that the text was not
    // cut short.
    return ended && seen == 11;
}

// Each kind adds to the one below it: 0 gives the log alone, 2 gives EXEC.Bdsp, EXEC.Bstr,
// EXEC.RST2 and EXEC.LOG.
std::vector<std::string> result_files(int kind) {
    std::vector<std::string> f;
    if (kind >= 1) f = {"EXEC.Bdsp", "EXEC.Bstr"};
    if (kind >= 2) f.push_back("EXEC.RST2");
    if (kind >= 3) {
        f.push_back("EXEC.SOL");
        f.push_back("EXEC.SHL");
    }
    f.push_back("EXEC.LOG");
    return f;
}

}  // namespace kz::batch
