// How a DICOM file is encoded: the transfer syntax of its meta group, or for a data set without preamble the
// byte order its first lengths show; and its Series Instance UID.
#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include "KZdicom.h"
#include "dicom_internal.h"

using kz::BinReader;
using namespace kzdicom;

namespace {

// Opens the file and reads the 4 bytes at 128. -1 when it cannot be opened or ends before byte 132; else 1 with
// dicm telling whether they are "DICM".
int open_dicom(const char* path, BinReader& f, bool* dicm) {
    if (!path || !f.open(path)) return -1;
    char magic[4];
    if (f.size() < 132 || !f.seek(128) || !f.bytes(magic, 4)) return -1;
    *dicm = std::memcmp(magic, "DICM", 4) == 0;
    return 1;
}

// Reads a UI value of the given length into text (n bytes), without its padding blanks.
void read_ui(BinReader& f, uint32_t length, int32_t n, char* text) {
    KZdicom_read_value(f, length, n, text);
    for (size_t k = std::strlen(text); k > 0 && text[k - 1] == ' '; --k) text[k - 1] = 0;
}

// The identifier's value into uid (at most uid_size - 1 bytes, and never more than 255).
void read_uid(BinReader& f, uint32_t length, char* uid, int32_t uid_size) {
    char tmp[KZ_DICOM_NAME_LEN];
    tmp[0] = 0;
    KZdicom_read_value(f, length, uid_size < 1 ? 1 : uid_size < KZ_DICOM_NAME_LEN ? uid_size : KZ_DICOM_NAME_LEN, tmp);
    if (uid && uid_size > 0) std::strcpy(uid, tmp);
}

struct SyntaxRule {
    const char* uid;
    uint8_t mode;
};
// Every other transfer syntax is explicit VR little-endian.
const SyntaxRule kSyntaxes[] = {
    {KZ_DICOM_TS_IMPLICIT, KZ_DICOM_IMPLICIT},
    {KZ_DICOM_TS_EXPLICIT, KZ_DICOM_EXPLICIT},
    {KZ_DICOM_TS_BIG, KZ_DICOM_EXPLICIT | KZ_DICOM_SWAP},
};

// Byte order of a data set without preamble: the first of three 8-byte headers whose length is not zero in
// both orders decides, the smaller reading being the file's order; little-endian when none decides.
uint8_t guess_plain_order(BinReader& f) {
    f.seek(0);
    for (int k = 0; k < 3; ++k) {
        uint8_t b[8];
        if (f.remaining() < 8 || !f.bytes(b, 8)) break;
        const uint32_t l = le32(b + 4), be = be32(b + 4);
        if (l != be || l != 0) return l < be ? 0 : KZ_DICOM_SWAP;
    }
    return 0;
}

}  // namespace

int KZdicom_check_format(const char* path, uint8_t* mode, char* uid, int32_t uid_size, char* tsyntax) {
    if (uid && uid_size > 0) uid[0] = 0;
    if (tsyntax) tsyntax[0] = 0;
    *mode = KZ_DICOM_IMPLICIT;
    InflatedFile inflated;  // outlives the reader that reads it
    BinReader f;
    bool dicm = false;
    if (open_dicom(path, f, &dicm) != 1) return -1;
    if (dicm) {
        const uint8_t tries[] = {KZ_DICOM_IMPLICIT, KZ_DICOM_EXPLICIT, KZ_DICOM_EXPLICIT | KZ_DICOM_SWAP};
        uint32_t len = 0;
        bool found = false;
        for (uint8_t m : tries) {
            f.seek(132);
            if (KZdicom_find_tag(f, m, 0x0002, 0x0010, &len) == 1) {
                found = true;
                break;
            }
        }
        if (found) {
            char ts[256];
            read_ui(f, len, sizeof ts, ts);
            if (tsyntax) std::memcpy(tsyntax, ts, sizeof ts);
            *mode = KZ_DICOM_EXPLICIT;
            for (const SyntaxRule& r : kSyntaxes)
                if (std::strcmp(ts, r.uid) == 0) *mode = r.mode;
            // a deflated data set is searched inflated
            std::string why;
            if (std::strcmp(ts, KZ_DICOM_TS_DEFLATE) == 0 && !open_inflated(path, f, &inflated, &why)) return 0;
        }
        f.seek(132);
    } else {
        *mode = guess_plain_order(f);
        f.seek(0);
    }
    uint32_t len = 0;
    if (KZdicom_find_tag(f, *mode, 0x0020, 0x000E, &len) != 1) return 0;
    read_uid(f, len, uid, uid_size);
    return 1;
}

int KZdicom_read_series_uid(const char* path, uint8_t mode, char* uid, int32_t uid_size) {
    if (uid && uid_size > 0) uid[0] = 0;
    BinReader f;
    bool dicm = false;
    if (open_dicom(path, f, &dicm) != 1 || !dicm) return -1;
    f.seek(132);
    uint32_t len = 0;
    if (KZdicom_find_tag(f, mode, 0x0020, 0x000E, &len) != 1) return 0;
    read_uid(f, len, uid, uid_size);
    return 1;
}

int KZdicom_probe_mode(const char* path, uint8_t* mode) {
    BinReader f;
    bool dicm = false;
    if (open_dicom(path, f, &dicm) != 1 || !dicm) return 0;
    f.seek(132);
    uint32_t len = 0;
    if (KZdicom_find_tag(f, KZ_DICOM_IMPLICIT, 0x0008, 0x0000, &len) != 1) return 0;
    // the two bytes 4 before the end of the header: the VR of an explicit header
    char vr[2];
    if (!f.seek(f.tell() - 4) || !f.bytes(vr, 2)) return 0;
    *mode = vr[0] == 'U' && vr[1] == 'L' ? KZ_DICOM_EXPLICIT : KZ_DICOM_IMPLICIT;
    return 1;
}

// ---------------- deflated data sets ----------------

kzdicom::InflatedFile::~InflatedFile() {
    if (fp) std::fclose(fp);
}

namespace {

// The end of the meta group that begins at byte 132: its group length, or else its last element.
uint64_t meta_end(BinReader& f) {
    f.seek(132);
    uint8_t b[12];
    if (f.read_at(132, b, 12) && le16(b) == 2 && le16(b + 2) == 0 && b[4] == 'U' && b[5] == 'L')
        return 144 + static_cast<uint64_t>(le32(b + 8));
    for (;;) {
        uint8_t g[2];
        const uint64_t at = f.tell();
        if (!f.read_at(at, g, 2) || le16(g) != 2) return at;
        uint16_t group = 0, element = 0;
        uint32_t len = 0;
        char vr[2];
        if (KZdicom_read_tag_head_vr(f, KZ_DICOM_EXPLICIT, &group, &element, &len, vr) != 1 ||
            len == KZ_DICOM_UNDEFINED || !skip_bounded(f, len))
            return at;
    }
}

}  // namespace

bool kzdicom::open_inflated(const char* path, BinReader& f, InflatedFile* held, std::string* why) {
    BinReader in;
    bool dicm = false;
    if (open_dicom(path, in, &dicm) != 1 || !dicm) {
        *why = "a deflated data set without the file's meta group";
        return false;
    }
    const uint64_t start = meta_end(in);
    if (start > in.size()) {
        *why = "the meta group runs past the end of the file";
        return false;
    }
    std::vector<uint8_t> packed(static_cast<size_t>(in.size() - start));
    std::vector<uint8_t>& out = held->bytes;
    out.resize(static_cast<size_t>(start));
    if (!in.read_at(0, out.data(), out.size()) || !in.read_at(start, packed.data(), packed.size())) {
        *why = "the file cannot be read";
        return false;
    }
    // a deflate stream never inflates to more than about 1032 times its size
    const uint64_t cap = std::min<uint64_t>(1100 * static_cast<uint64_t>(packed.size()) + (1u << 20), 1ull << 31);
    for (const int bits : {-15, 15 + 32}) {  // raw deflate as the standard has it, or with a zlib header
        out.resize(static_cast<size_t>(start));
        z_stream zs {};
        if (inflateInit2(&zs, bits) != Z_OK) break;
        zs.next_in = packed.data();
        zs.avail_in = static_cast<uInt>(packed.size());
        int r = Z_OK;
        while (r == Z_OK) {
            const size_t have = out.size();
            const size_t grow = std::min<uint64_t>(std::max<size_t>(have, 1u << 16), cap + start - have);
            if (grow == 0) break;
            out.resize(have + grow);
            zs.next_out = out.data() + have;
            zs.avail_out = static_cast<uInt>(grow);
            r = inflate(&zs, Z_NO_FLUSH);
            out.resize(have + grow - zs.avail_out);
        }
        inflateEnd(&zs);
        if (r == Z_STREAM_END || (r == Z_BUF_ERROR && zs.avail_in == 0 && out.size() > start)) {
            const int fd = memfd_create("kzdicom-inflated", MFD_CLOEXEC);
            std::FILE* fp = fd >= 0 ? fdopen(fd, "w+b") : nullptr;
            if (!fp) {
                if (fd >= 0) ::close(fd);
                *why = "no memory for the inflated data set";
                return false;
            }
            held->fp = fp;
            if (std::fwrite(out.data(), 1, out.size(), fp) != out.size() || std::fflush(fp) != 0 ||
                std::fseek(fp, 0, SEEK_SET) != 0 || !f.attach(fp)) {
                *why = "no memory for the inflated data set";
                return false;
            }
            std::vector<uint8_t>().swap(held->bytes);
            return true;
        }
        if (out.size() >= cap + start) {
            *why = "the deflated data set inflates beyond what its size allows";
            return false;
        }
    }
    *why = "the deflated data set cannot be inflated (corrupt deflate stream)";
    return false;
}
