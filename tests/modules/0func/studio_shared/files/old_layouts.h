// Bytes of old file layouts built field by field, little-endian, for the upgrade tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kz_upgrade {

struct Old {
    std::vector<char> b;
    Old& raw(const void* p, size_t n) {
        const char* c = static_cast<const char*>(p);
        b.insert(b.end(), c, c + n);
        return *this;
    }
    template <class T>
    Old& put(T v) {
        unsigned char le[sizeof(T)];
        std::memcpy(le, &v, sizeof(T));  // the test machines are little-endian, as the files are
        return raw(le, sizeof(T));
    }
    Old& magic(const char* m) {
        char buf[8] = {};
        std::memcpy(buf, m, std::min<size_t>(std::strlen(m), 8));
        return raw(buf, 8);
    }
    Old& u8(uint8_t v) { return put(v); }
    Old& i16(int16_t v) { return put(v); }
    Old& i32(int32_t v) { return put(v); }
    Old& f32(float v) { return put(v); }
    Old& f64(double v) { return put(v); }
};

}  // namespace kz_upgrade
