// A stand-in for the remote batch server, driven by a plan file.
//
//   fake_batch_server PORTFILE PLANFILE STOREDIR
//
// Listens on 127.0.0.1 on a free port, writes the port to PORTFILE (through a rename, so the file
// appears whole) and serves one client at a time until it is stopped (or two minutes pass without
// a client). Commands come as text frames (int32 length, text); replies go out as messages (int64
// length, body). Every command text is appended to STOREDIR/commands.log; the frames of the k-th
// ADDSCHE are stored as STOREDIR/addsche_<k>_<i>.bin (i 0 the path, 1 the analysis input, 2 to 4
// the restart files).
//
// Plan lines (blank lines and lines starting with '#' are skipped):
//   sche HOST ENTRY TEXT            a schedule entry; HOST "self" stands for the client's address
//   stock HOST ENTRY CODE KIND PATH an analysed entry with the project path the server holds
//   file ENTRY EXT SOURCE           the bytes of SOURCE as the result file EXT (Bdsp, Bstr, rst,
//                                   sol, shl, log) of a stock entry; without one a short text
//   now TEXT                        a NOWSCHE progress line
//   keep                            fetched stock entries stay listed (default: removed)
//   on CMD N SWITCH [ARG]           a hostile switch for the N-th CMD (INFSCHE, GETSTK, ...) of the
//                                   run, counted over all connections; N 0: every one
// Switches:
//   linelen N     the reply's first message is a line of N bytes (NOWSCHE: one more line)
//   len N         the reply's first message has the length N: up to 8192 body bytes follow, then
//                 the connection closes
//   neg N         N negative lengths before the reply; 0: an endless run until the client goes
//   longhost      every header carries a host of 200 bytes
//   badnum        every header carries "abc" as its entry number
//   othertag      the list starts with a pair of another tag
//   noend         the list lacks its end marker (silence follows)
//   closeafter K  the connection closes after K bytes of the reply
//   silent        no reply
//   extra N       after a command that expects no reply, N stray end-marker messages
//   split K       the reply goes out as its first K bytes, a pause of 100 ms, then the rest
//   lenhold N     as len N, but the connection stays open (silence follows)
//   drip MS       the reply goes out one byte every MS milliseconds
//   nulpath       every stock path line gets a NUL byte and "/x" after the path
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Sche {
    std::string host;
    int entry;
    std::string text;
};
struct Stock {
    std::string host;
    int entry, code, kind;
    std::string path;
};
struct Switch {
    std::string cmd;
    int occurrence;
    std::string name;
    long long arg;
};

std::vector<Sche> g_sche;
std::vector<Stock> g_stock;
std::map<std::pair<int, std::string>, std::string> g_files;  // (entry, ext) -> source
std::vector<std::string> g_now;
std::vector<Switch> g_switches;
bool g_keep = false;
std::string g_store;
std::map<std::string, int> g_count;
int g_addsche = 0;

void sleep_ms(long ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string read_file(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void write_file(const std::string& p, const std::string& data) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << data;
}

void log_command(const std::string& text) {
    std::ofstream(g_store + "/commands.log", std::ios::app) << text << "\n" << std::flush;
}

bool load_plan(const std::string& path) {
    std::ifstream plan(path);
    if (!plan) return false;
    std::string line;
    while (std::getline(plan, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream is(line);
        std::string cmd;
        is >> cmd;
        auto rest = [&is] {
            std::string r;
            std::getline(is, r);
            if (!r.empty() && r[0] == ' ') r.erase(0, 1);
            return r;
        };
        if (cmd == "sche") {
            Sche s;
            is >> s.host >> s.entry;
            s.text = rest();
            g_sche.push_back(s);
        } else if (cmd == "stock") {
            Stock s;
            is >> s.host >> s.entry >> s.code >> s.kind;
            s.path = rest();
            g_stock.push_back(s);
        } else if (cmd == "file") {
            int entry;
            std::string ext;
            is >> entry >> ext;
            g_files[{entry, ext}] = rest();
        } else if (cmd == "now") {
            g_now.push_back(rest());
        } else if (cmd == "keep") {
            g_keep = true;
        } else if (cmd == "on") {
            Switch s;
            s.arg = 0;
            is >> s.cmd >> s.occurrence >> s.name >> s.arg;
            g_switches.push_back(s);
        }
    }
    return true;
}

// The switch of this occurrence of a command, if any.
const Switch* switch_for(const std::string& cmd, int occurrence, const std::string& name) {
    for (const auto& s : g_switches)
        if (s.cmd == cmd && (s.occurrence == 0 || s.occurrence == occurrence) && s.name == name) return &s;
    return nullptr;
}

bool send_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

bool recv_all(int fd, char* p, size_t n) {
    while (n > 0) {
        ssize_t k = ::recv(fd, p, n, 0);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

std::string le64(long long v) {
    std::string s(8, '\0');
    auto u = static_cast<unsigned long long>(v);
    for (int i = 0; i < 8; ++i) s[static_cast<size_t>(i)] = static_cast<char>(u >> (8 * i));
    return s;
}

std::string message(const std::string& body) { return le64(static_cast<long long>(body.size())) + body; }

// One frame: int32 length and its bytes; false when the client went or the length is absurd.
bool read_frame(int fd, std::string* out) {
    unsigned char h[4];
    if (!recv_all(fd, reinterpret_cast<char*>(h), 4)) return false;
    const int32_t n = static_cast<int32_t>(h[0] | h[1] << 8 | h[2] << 16 | static_cast<uint32_t>(h[3]) << 24);
    if (n < 0 || n > (64 << 20)) return false;
    out->assign(static_cast<size_t>(n), '\0');
    return n == 0 || recv_all(fd, out->data(), static_cast<size_t>(n));
}

// Waits until the client goes (for the silent switches).
void wait_for_close(int fd) {
    char buf[4096];
    for (int i = 0; i < 1200; ++i) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            ssize_t k = ::recv(fd, buf, sizeof buf, 0);
            if (k <= 0) return;
        }
    }
}

std::string result_body(int entry, const std::string& ext) {
    auto it = g_files.find({entry, ext});
    if (it != g_files.end()) return read_file(it->second);
    return ext + " of " + std::to_string(entry) + "\n";
}

// Builds the reply of a list command from its pairs (header, line).
std::string list_reply(const std::string& cmd, int occ, std::vector<std::pair<std::string, std::string>> pairs,
                       bool with_marker) {
    if (switch_for(cmd, occ, "othertag")) pairs.insert(pairs.begin(), {"##KZ_OTHER x 1", "other text"});
    std::string r;
    bool first = true;
    for (const auto& p : pairs) {
        r += first && switch_for(cmd, occ, "linelen") ? message(std::string(
                                                            static_cast<size_t>(switch_for(cmd, occ, "linelen")->arg), 'x'))
                                                      : message(p.first);
        first = false;
        r += message(p.second);
    }
    if (first && switch_for(cmd, occ, "linelen"))
        r += message(std::string(static_cast<size_t>(switch_for(cmd, occ, "linelen")->arg), 'x'));
    if (with_marker && !switch_for(cmd, occ, "noend")) r += message("##$$SVCOMM_SEND");
    return r;
}

std::string header_host(const std::string& cmd, int occ, const std::string& host, const std::string& peer) {
    if (switch_for(cmd, occ, "longhost")) return std::string(200, 'h');
    return host == "self" ? peer : host;
}

std::string header_num(const std::string& cmd, int occ, int n) {
    return switch_for(cmd, occ, "badnum") ? std::string("abc") : std::to_string(n);
}

// Serves one client until it goes. false when the server should end.
void serve(int fd, const std::string& peer) {
    for (;;) {
        std::string text;
        if (!read_frame(fd, &text)) return;
        log_command(text);
        std::istringstream is(text);
        std::string word;
        is >> word;
        const std::string cmd = word.rfind("##$$SVCOMM_", 0) == 0 ? word.substr(11) : word;
        const int occ = ++g_count[cmd];
        std::string reply;
        bool expects_reply = true;
        if (cmd == "INFSCHE") {
            std::vector<std::pair<std::string, std::string>> pairs;
            for (const auto& s : g_sche)
                pairs.push_back({"##KZ_SOLV " + header_host(cmd, occ, s.host, peer) + " " + header_num(cmd, occ, s.entry),
                                 s.text});
            reply = list_reply(cmd, occ, pairs, true);
        } else if (cmd == "INFSTK") {
            std::vector<std::pair<std::string, std::string>> pairs;
            for (const auto& s : g_stock)
                pairs.push_back({"##KZ_AFTER " + header_host(cmd, occ, s.host, peer) + " " +
                                     header_num(cmd, occ, s.entry) + " " + std::to_string(s.code) + " " +
                                     std::to_string(s.kind),
                                 switch_for(cmd, occ, "nulpath") ? s.path + std::string(1, '\0') + "/x" : s.path});
            reply = list_reply(cmd, occ, pairs, true);
        } else if (cmd == "NOWSCHE") {
            if (const Switch* s = switch_for(cmd, occ, "linelen"))
                reply += message(std::string(static_cast<size_t>(s->arg), 'x'));
            for (const auto& l : g_now) reply += message(l);
            if (!switch_for(cmd, occ, "noend")) reply += message("##$$SVCOMM_SEND");
        } else if (cmd == "GETSTK") {
            int entry = -1;
            is >> entry;
            auto it = std::find_if(g_stock.begin(), g_stock.end(), [&](const Stock& s) { return s.entry == entry; });
            const int kind = it == g_stock.end() ? 0 : it->kind;
            const char* exts[] = {"Bdsp", "Bstr", "rst", "sol", "shl"};
            const int mins[] = {1, 1, 2, 3, 3};
            for (int i = 0; i < 5; ++i)
                if (kind >= mins[i]) reply += message(result_body(entry, exts[i]));
            reply += message(result_body(entry, "log"));
            if (it != g_stock.end() && !g_keep) g_stock.erase(it);
        } else if (cmd == "ADDSCHE") {
            expects_reply = false;
            int kind = 1;
            is >> kind;
            ++g_addsche;
            const int nfiles = kind == 3 ? 4 : kind == 2 ? 2 : 1;
            std::string frame;
            if (!read_frame(fd, &frame)) return;
            write_file(g_store + "/addsche_" + std::to_string(g_addsche) + "_0.bin", frame);
            const std::string path = frame;
            for (int i = 1; i <= nfiles; ++i) {
                if (!read_frame(fd, &frame)) return;
                write_file(g_store + "/addsche_" + std::to_string(g_addsche) + "_" + std::to_string(i) + ".bin", frame);
            }
            int next = 1;
            for (const auto& s : g_sche) next = std::max(next, s.entry + 1);
            g_sche.push_back({"self", next, path});
            log_command("ADDSCHE done " + std::to_string(g_addsche));
        } else if (cmd == "DELSCHE") {
            expects_reply = false;
            g_sche.clear();
        } else if (cmd == "DELPROJ") {
            expects_reply = false;
            int entry = -1;
            is >> entry;
            g_sche.erase(std::remove_if(g_sche.begin(), g_sche.end(), [&](const Sche& s) { return s.entry == entry; }),
                         g_sche.end());
        } else if (cmd == "END") {
            return;
        } else {
            expects_reply = false;
        }

        if (!expects_reply) {
            if (const Switch* s = switch_for(cmd, occ, "extra")) {
                std::string stray;
                for (long long i = 0; i < s->arg; ++i) stray += message("##$$SVCOMM_SEND");
                send_all(fd, stray.data(), stray.size());
            }
            continue;
        }
        if (switch_for(cmd, occ, "silent")) {
            wait_for_close(fd);
            return;
        }
        if (const Switch* s = switch_for(cmd, occ, "neg")) {
            const std::string neg = le64(-1);
            if (s->arg == 0) {
                // endless: until the client gives up
                for (long i = 0; i < 50'000'000; ++i)
                    if (!send_all(fd, neg.data(), neg.size())) return;
                return;
            }
            std::string run;
            for (long long i = 0; i < s->arg; ++i) run += neg;
            reply = run + reply;
        }
        for (const char* name : {"len", "lenhold"})
            if (const Switch* s = switch_for(cmd, occ, name)) {
                std::string r = le64(s->arg);
                if (s->arg > 0) r += std::string(static_cast<size_t>(std::min<long long>(s->arg, 8192)), 'z');
                send_all(fd, r.data(), r.size());
                if (std::strcmp(name, "lenhold") == 0) wait_for_close(fd);
                return;
            }
        if (const Switch* s = switch_for(cmd, occ, "drip")) {
            for (char c : reply) {
                if (!send_all(fd, &c, 1)) return;
                sleep_ms(static_cast<long>(s->arg));
            }
            continue;
        }
        if (const Switch* s = switch_for(cmd, occ, "closeafter")) {
            send_all(fd, reply.data(), std::min<size_t>(reply.size(), static_cast<size_t>(s->arg)));
            return;
        }
        if (const Switch* s = switch_for(cmd, occ, "split")) {
            const size_t k = std::min<size_t>(reply.size(), static_cast<size_t>(s->arg));
            if (!send_all(fd, reply.data(), k)) return;
            sleep_ms(100);
            if (!send_all(fd, reply.data() + k, reply.size() - k)) return;
        } else if (!send_all(fd, reply.data(), reply.size())) {
            return;
        }
        if (switch_for(cmd, occ, "noend")) {
            wait_for_close(fd);
            return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: fake_batch_server PORTFILE PLANFILE STOREDIR\n";
        return 2;
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    signal(SIGPIPE, SIG_IGN);
    g_store = argv[3];
    if (!load_plan(argv[2])) {
        std::cerr << "fake_batch_server: no plan " << argv[2] << "\n";
        return 2;
    }
    int lfd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(lfd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (lfd < 0 || bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(lfd, 8) != 0) return 3;
    socklen_t len = sizeof a;
    getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len);
    const std::string port_file = argv[1];
    write_file(port_file + ".tmp", std::to_string(ntohs(a.sin_port)) + "\n");
    std::rename((port_file + ".tmp").c_str(), port_file.c_str());
    for (;;) {
        pollfd p{lfd, POLLIN, 0};
        if (::poll(&p, 1, 120000) <= 0) return 0;
        sockaddr_in peer{};
        socklen_t plen = sizeof peer;
        int fd = ::accept(lfd, reinterpret_cast<sockaddr*>(&peer), &plen);
        if (fd < 0) continue;
        char buf[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &peer.sin_addr, buf, sizeof buf);
        serve(fd, buf);
        ::close(fd);
        log_command("-- closed");
    }
}
