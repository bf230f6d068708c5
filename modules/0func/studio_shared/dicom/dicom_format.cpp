// How a DICOM file is encoded: the transfer syntax of its meta group, or for a data set without preamble the
// byte order its first lengths show; and its Series Instance UID.
#include <cstring>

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
