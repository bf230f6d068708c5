// Byte-reversed item I/O and the copy of a project text file with CR LF line ends.
#include <cstdio>
#include <cstring>
#include <string>

#include "KZbinio.h"
#include "KZfutil.h"

// Returns the number of whole items stored. Each item is read into a scratch buffer first, so a
// truncated last item is not counted and leaves its place in buf unchanged. Sizes other than 1, 2,
// 4 and 8 read nothing and return 0.
int KZfutil_fread_swap(void* buf, int32_t size, int32_t count, std::FILE* fp) {
    if (!buf || !fp || count < 1) return 0;
    auto* out = static_cast<unsigned char*>(buf);
    if (size == 1) return static_cast<int>(std::fread(out, 1, static_cast<std::size_t>(count), fp));
    if (size != 2 && size != 4 && size != 8) return 0;
    unsigned char item[8];
    int done = 0;
    for (; done < count; ++done) {
        if (std::fread(item, 1, static_cast<std::size_t>(size), fp) != static_cast<std::size_t>(size)) break;
        unsigned char* dst = out + static_cast<std::size_t>(done) * static_cast<std::size_t>(size);
        // Reverses one item: the file bytes 01 02 03 04 are stored as 04 03 02 01.
        for (int k = 0; k < size; ++k) dst[k] = item[size - 1 - k];
    }
    return done;
}

int KZfutil_fwrite_swap(const void* data, int32_t size, int32_t count, std::FILE* fp) {
    if (!data || !fp || count < 1) return 0;
    const auto* in = static_cast<const unsigned char*>(data);
    if (size == 1) return static_cast<int>(std::fwrite(in, 1, static_cast<std::size_t>(count), fp));
    if (size != 2 && size != 4 && size != 8) return 0;
    unsigned char item[8];
    int done = 0;
    for (; done < count; ++done) {
        const unsigned char* src = in + static_cast<std::size_t>(done) * static_cast<std::size_t>(size);
        // The reversal is done in item, so the caller's data stays as it was.
        for (int k = 0; k < size; ++k) item[k] = src[size - 1 - k];
        // Only items written completely count.
        if (std::fwrite(item, 1, static_cast<std::size_t>(size), fp) != static_cast<std::size_t>(size)) break;
    }
    return done;
}

int KZfutil_copy_ascii_swap(const char* src, const char* dst, const char* ext) {
    std::string sname, dname;
    if (!src || !dst || !kz::filname(src, ext, sname) || !kz::filname(dst, ext, dname)) return -1;
    std::FILE* in = std::fopen(sname.c_str(), "rb");
    if (!in) return -1;
    kz::AtomicFile out(dname);
    if (!out.is_open()) {
        std::fclose(in);
        return -1;
    }
    kz::BinWriter w(out.handle());
    char buf[65536];
    std::string conv;
    for (;;) {
        const std::size_t got = std::fread(buf, 1, sizeof buf, in);
        conv.clear();
        for (std::size_t i = 0; i < got; ++i) {
            // Each CR is dropped and each LF gets a new one, so LF and CR LF both end as CR LF. No
            // state is carried between blocks, so a pair split across two reads also comes out
            // right.
            if (buf[i] == '\r') continue;
            if (buf[i] == '\n') conv += '\r';
            conv += buf[i];
        }
        if (!w.bytes(conv.data(), conv.size())) break;
        if (got < sizeof buf) break;
    }
    // The error flag must be read before fclose, because a short read alone does not tell the end
    // of the file from a failure.
    const bool read_ok = !std::ferror(in);
    std::fclose(in);
    if (!read_ok || !w.ok()) return -1;
    return out.commit() ? 1 : -1;
}
