// The remote batch protocol on the client's side: text and file frames out, length-prefixed
// reply messages in through one fixed receive buffer, and the schedule and stock queries.
// Every length the server sends is checked before it is used; any failure inside a reply ends
// the exchange, and the caller drops the connection.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <limits>

#include "clientpanel.h"
#include "net/batch_protocol.h"

namespace jobclient {

namespace {

// Wait limit of every socket wait of an exchange.
constexpr kz::pf::Millis kWaitMs = 30000;
// Time limit of one whole exchange, and the floor rate (bytes per millisecond) at which a result
// file's body extends it.
constexpr kz::pf::Millis kExchangeMs = 120000;
constexpr int64_t kFloorBytesPerMs = 1000;
// Negative lengths skipped in one receive before the stream counts as broken.
constexpr int kMaxNegativeRun = 1000;
// Bytes discarded before a command at the most; what is left surfaces as a broken reply.
constexpr long kMaxDrain = 1 << 20;

// Message pairs of one list reply at the most.
constexpr int kMaxReplyPairs = 100000;

bool is_end_marker(const char* msg) { return std::memcmp(msg, kz::batch::wire::kListEnd, kz::batch::wire::kListEndSize) == 0; }

int64_t le64(const char* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return static_cast<int64_t>(v);
}

void le32(int32_t v, unsigned char out[4]) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(u >> (8 * i));
}

// A whole token as a decimal int: optional sign, digits, nothing else.
bool token_int(const std::string& t, int* out) {
    if (t.empty()) return false;
    size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i == t.size()) return false;
    long long v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        v = v * 10 + (t[i] - '0');
        if (v > 1LL << 32) return false;
    }
    if (t[0] == '-') v = -v;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    *out = static_cast<int>(v);
    return true;
}

}  // namespace

// Fields of a reply header "TAG host n1 [n2 n3]": false when a field is missing, the host is
// longer than the header allows or a number is not a number.
bool parse_reply_header(const char* line, int nnum, std::string* host, int* nums) {
    std::vector<std::string> tok;
    const char* p = line;
    while (*p && tok.size() < static_cast<size_t>(2 + nnum)) {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
        const char* b = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') ++p;
        if (p > b) tok.emplace_back(b, p);
    }
    if (tok.size() < static_cast<size_t>(2 + nnum)) return false;
    if (tok[1].size() > kMaxHost) return false;
    for (int i = 0; i < nnum; ++i)
        if (!token_int(tok[static_cast<size_t>(2 + i)], &nums[i])) return false;
    *host = tok[1];
    return true;
}

kz::pf::Millis TMainForm::exchange_wait() {
    if (exchange_deadline_ < 0) return kWaitMs;
    const kz::pf::Millis left = exchange_deadline_ - net_clock_->now_ms();
    if (left <= 0) {
        exchange_expired_ = true;
        return 0;
    }
    return std::min(left, kWaitMs);
}

void TMainForm::extend_exchange(int64_t body_bytes) {
    if (exchange_deadline_ >= 0 && body_bytes > 0)
        exchange_deadline_ += std::min<int64_t>(body_bytes / kFloorBytesPerMs, std::numeric_limits<int32_t>::max());
}

void TMainForm::command_clear() {
    exchange_deadline_ = net_clock_->now_ms() + kExchangeMs;
    exchange_expired_ = false;
    reply_pairs_ = 0;
    recv_expected = -1;
    recv_delivered = 0;
    recv_buffered = 0;
    // bytes the server sent unasked are not the next reply
    if (!sock.is_open()) return;
    long drained = 0;
    while (drained < kMaxDrain) {
        long n = sock.recv_some(recv_buf, sizeof recv_buf, 0);
        if (n <= 0) break;
        drained += n;
    }
}

int TMainForm::command_recv(int size, char* buffer, int* end) {
    *end = 1;
    if (size <= 0 || size > kRecvBufferSize || !buffer) return -1;
    std::memset(buffer, 0, static_cast<size_t>(size));
    *end = 0;
    int negatives = 0;
    auto take = [&](int n) {
        std::memcpy(buffer, recv_buf, static_cast<size_t>(n));
        std::memmove(recv_buf, recv_buf + n, static_cast<size_t>(recv_buffered - n));
        recv_buffered -= n;
    };
    for (;;) {
        if (recv_expected < 0 && recv_buffered >= 8) {
            const int64_t len = le64(recv_buf);
            std::memmove(recv_buf, recv_buf + 8, static_cast<size_t>(recv_buffered - 8));
            recv_buffered -= 8;
            if (len == 0) {
                *end = 1;
                recv_delivered = 0;
                return 0;
            }
            if (len < 0) {
                // a discarded length; an endless run of them is a broken stream
                if (++negatives > kMaxNegativeRun) {
                    *end = 1;
                    return -1;
                }
                continue;
            }
            // a message longer than the caller takes is refused at its length, before its body
            if (recv_limit_ >= 0 && len > recv_limit_) {
                *end = 1;
                return -1;
            }
            recv_expected = len;
            recv_delivered = 0;
        }
        if (recv_expected >= 0 && recv_buffered > 0) {
            const int64_t rest = recv_expected - recv_delivered;
            if (recv_buffered >= rest) {
                const int n = static_cast<int>(rest);
                take(n);
                *end = 1;
                recv_expected = -1;
                recv_delivered = 0;
                return n;
            }
            if (recv_buffered >= size) {
                take(size);
                recv_delivered += size;
                *end = 0;
                return size;
            }
        }
        // read more: at most what fits below the piece size
        const int room = size - recv_buffered;
        if (room <= 0) {
            *end = 1;
            return -1;
        }
        const kz::pf::Millis wait = exchange_wait();
        long n = wait > 0 ? sock.recv_some(recv_buf + recv_buffered, static_cast<size_t>(room), wait) : -1;
        if (n < 0 && exchange_wait() == 0) exchange_expired_ = true;
        if (n <= 0) {
            *end = 1;
            return -1;
        }
        recv_buffered += static_cast<int32_t>(n);
    }
}

int TMainForm::recv_line(char* buffer) {
    int end = 0;
    recv_limit_ = kRecvPiece - 1;
    const int n = command_recv(kRecvPiece, buffer, &end);
    recv_limit_ = -1;
    // a line must arrive whole and leave room for its terminator
    if (n < 1 || end != 1 || n >= kRecvPiece) return -1;
    return n;
}

int TMainForm::recv_pair(char* a, char* b, int* b_len) {
    // a reply far longer than any schedule is a broken stream
    if (++reply_pairs_ > kMaxReplyPairs) return -1;
    if (recv_line(a) < 1) return -1;
    if (is_end_marker(a)) return 0;
    const int n = recv_line(b);
    if (n < 1) return -1;
    if (b_len) *b_len = n;
    return is_end_marker(b) ? 0 : 1;
}

bool TMainForm::text_send(const std::string& t) {
    if (!sock.is_open() || t.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
    unsigned char head[4];
    le32(static_cast<int32_t>(t.size()), head);
    if (!sock.send_all(head, 4, exchange_wait())) return false;
    return t.empty() || sock.send_all(t.data(), t.size(), exchange_wait());
}

int TMainForm::file_send(const char* path) {
    std::FILE* fp = std::fopen(path, "rb");
    if (!fp) return 1;
    struct stat st;
    if (fstat(fileno(fp), &st) != 0 || st.st_size <= 0 ||
        st.st_size > static_cast<off_t>(std::numeric_limits<int32_t>::max())) {
        std::fclose(fp);
        return 1;
    }
    const int32_t size = static_cast<int32_t>(st.st_size);
    extend_exchange(size);
    unsigned char head[4];
    le32(size, head);
    if (!sock.send_all(head, 4, exchange_wait())) {
        std::fclose(fp);
        return 2;
    }
    char piece[kRecvPiece];
    int32_t left = size;
    while (left > 0) {
        const size_t n = static_cast<size_t>(std::min<int32_t>(left, kRecvPiece));
        if (std::fread(piece, 1, n, fp) != n) {
            std::fclose(fp);
            return 1;
        }
        if (!sock.send_all(piece, n, exchange_wait())) {
            std::fclose(fp);
            return 2;
        }
        left -= static_cast<int32_t>(n);
    }
    std::fclose(fp);
    return 0;
}

bool TMainForm::command_send_end() {
    command_clear();
    return text_send(kz::batch::wire::kEnd);
}

bool TMainForm::command_send_infsche() {
    const int c0 = static_cast<int>(SolvScheduleList.items.size());
    const int i0 = SolvScheduleList.item_index;
    SolvScheduleList.clear();
    if (!connected) return false;
    command_clear();
    if (!text_send(kz::batch::wire::kInfSche)) return false;
    char a[kRecvPiece + 1] = {}, b[kRecvPiece + 1] = {};
    int n = 0;
    auto& list = SolvScheduleList.items;
    for (;;) {
        int nb = 0;
        int r = recv_pair(a, b, &nb);
        if (r == 0) break;
        std::string host;
        int entry = 0;
        if (r > 0 && std::strncmp(a, kz::batch::wire::kSchedTag, kz::batch::wire::kSchedTagSize) != 0) continue;
        if (r < 0 || !parse_reply_header(a, 1, &host, &entry)) {
            list.push_back(text("Error! : 情報受信に失敗しました"));
            return false;
        }
        ++n;
        list.push_back("No." + std::to_string(n) + " --- from " + host + " " + std::to_string(entry));
        list.emplace_back(b, static_cast<size_t>(nb));
    }
    if (n == 0) list.push_back(text("現在、解析スケジュールはありません"));
    InteruptBtn.enabled = schedule_has_own_entry();
    if (c0 >= 2 && i0 >= 0 && static_cast<int>(list.size()) == c0) {
        SolvScheduleList.set_index(i0);
        InteruptProjBtn.enabled = true;
    } else {
        InteruptProjBtn.enabled = false;
    }
    return true;
}

bool TMainForm::command_send_infstk() {
    auto& memo = SolvAfterStr.lines;
    memo.clear();
    if (!connected) return false;
    command_clear();
    if (!text_send(kz::batch::wire::kInfStk)) return false;
    char a[kRecvPiece + 1] = {}, b[kRecvPiece + 1] = {};
    int n = 0;
    for (;;) {
        int nb = 0;
        int r = recv_pair(a, b, &nb);
        if (r == 0) break;
        std::string host;
        int v[3] = {0, 0, 0};
        if (r > 0 && std::strncmp(a, kz::batch::wire::kStockTag, kz::batch::wire::kStockTagSize) != 0) continue;
        if (r < 0 || !parse_reply_header(a, 3, &host, v)) {
            memo.push_back(text("Error! : 情報受信に失敗しました"));
            return false;
        }
        ++n;
        memo.push_back("No." + std::to_string(n) + " --- from " + host + " " + std::to_string(v[0]) + " " +
                       std::to_string(v[1]) + " " + std::to_string(v[2]));
        // the whole line, a NUL byte included: a path is compared byte for byte with its length
        memo.emplace_back(b, static_cast<size_t>(nb));
        char status[512];
        status_comment(v[1], v[2], sizeof status, status);
        memo.push_back(status);
    }
    if (n == 0) memo.push_back(text("現在、解析済みプロジェクトはありません"));
    return true;
}

}  // namespace jobclient
