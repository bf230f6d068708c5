#include "decode_child.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef KZ_HAVE_OPENJPEG
#include <openjpeg.h>
#endif

namespace kzdec {

bool read_all(int fd, void* p, size_t n) {
    auto* b = static_cast<char*>(p);
    while (n > 0) {
        const ssize_t r = ::read(fd, b, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        b += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

bool write_all(int fd, const void* p, size_t n) {
    auto* b = static_cast<const char*>(p);
    while (n > 0) {
        const ssize_t r = ::write(fd, b, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        b += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

void put32(std::string& s, uint32_t v) {
    for (int k = 0; k < 4; ++k) s.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}
void put64(std::string& s, uint64_t v) {
    for (int k = 0; k < 8; ++k) s.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}
void put_text(std::string& s, const std::string& t) {
    put32(s, static_cast<uint32_t>(t.size()));
    s += t;
}

bool answer_without(int32_t status, const std::string& text) {
    std::string a = "KZDA";
    put32(a, static_cast<uint32_t>(status));
    put_text(a, text);
    return write_all(1, a.data(), a.size());
}

bool answer_samples(const int32_t head[8], const std::string& photometric, const std::vector<char>& samples) {
    std::string a = "KZDA";
    put32(a, 1);
    put_text(a, "");
    for (int k = 0; k < 8; ++k) put32(a, static_cast<uint32_t>(head[k]));
    put_text(a, photometric);
    put64(a, samples.size());
    return write_all(1, a.data(), a.size()) && write_all(1, samples.data(), samples.size());
}

int codec_threads_option(int argc, char** argv, int otherwise) {
    for (int k = 1; k < argc; ++k)
        if (std::strncmp(argv[k], "--codec-threads=", 16) == 0) otherwise = std::max(0, std::atoi(argv[k] + 16));
    return otherwise;
}

void bound_memory(uint64_t coded_bytes, uint64_t max_bytes, int codec_threads) {
#if !defined(__SANITIZE_ADDRESS__)
    uint64_t held = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        unsigned long pages = 0;
        if (std::fscanf(f, "%lu", &pages) == 1) held = static_cast<uint64_t>(pages) * 4096u;
        std::fclose(f);
    }
    rlimit lim {};
    if (getrlimit(RLIMIT_AS, &lim) != 0) return;
    // the codec's worker threads take their stacks from the same space, and the heap the C library reserves for
    // each thread that allocates (64 MB of addresses on this platform): without it a pool of every processor
    // fails its first frame's allocations
    long threads = codec_threads;
    if (threads <= 0) threads = sysconf(_SC_NPROCESSORS_ONLN);
    const uint64_t stacks = static_cast<uint64_t>(threads > 0 ? threads : 1) * ((16ull + 64ull) << 20);
    const uint64_t want = held + 2 * coded_bytes + 3 * max_bytes + stacks + (256ull << 20);
    lim.rlim_cur = lim.rlim_max == RLIM_INFINITY || want < lim.rlim_max ? want : lim.rlim_max;
    setrlimit(RLIMIT_AS, &lim);
#else
    (void)coded_bytes;
    (void)max_bytes;
    (void)codec_threads;
#endif
}

#ifdef KZ_HAVE_OPENJPEG
namespace {

// A JPEG 2000 codestream in memory as OpenJPEG reads it.
struct Codestream {
    const uint8_t* p = nullptr;
    size_t n = 0, at = 0;
};
OPJ_SIZE_T cs_read(void* buf, OPJ_SIZE_T n, void* user) {
    auto* c = static_cast<Codestream*>(user);
    if (c->at >= c->n) return static_cast<OPJ_SIZE_T>(-1);
    const size_t k = std::min<size_t>(n, c->n - c->at);
    std::memcpy(buf, c->p + c->at, k);
    c->at += k;
    return k;
}
OPJ_OFF_T cs_skip(OPJ_OFF_T n, void* user) {
    auto* c = static_cast<Codestream*>(user);
    if (n < 0) {
        const size_t back = std::min<size_t>(static_cast<size_t>(-n), c->at);
        c->at -= back;
        return -static_cast<OPJ_OFF_T>(back);
    }
    const size_t k = std::min<size_t>(static_cast<size_t>(n), c->n - c->at);
    c->at += k;
    return static_cast<OPJ_OFF_T>(k);
}
OPJ_BOOL cs_seek(OPJ_OFF_T n, void* user) {
    auto* c = static_cast<Codestream*>(user);
    if (n < 0 || static_cast<size_t>(n) > c->n) return OPJ_FALSE;
    c->at = static_cast<size_t>(n);
    return OPJ_TRUE;
}

// The codec, its stream and its image, released together.
struct Opj {
    opj_codec_t* codec = nullptr;
    opj_stream_t* stream = nullptr;
    opj_image_t* image = nullptr;
    ~Opj() {
        if (image) opj_image_destroy(image);
        if (stream) opj_stream_destroy(stream);
        if (codec) opj_destroy_codec(codec);
    }
};

}  // namespace

bool have_openjpeg() { return true; }

int decode_j2k_frame(const uint8_t* data, size_t len, const J2kFrame& want, int threads, std::vector<char>* buf,
                     int* stored, std::string* why) {
    const int allocated = want.bits_allocated;
    if (allocated != 8 && allocated != 16) return 0;
    // a raw codestream (SOC, SIZ); a JP2 file is left to GDCM
    if (len < 4 || data[0] != 0xFF || data[1] != 0x4F || data[2] != 0xFF || data[3] != 0x51) return 0;
    Codestream in{data, len, 0};
    Opj o;
    o.codec = opj_create_decompress(OPJ_CODEC_J2K);
    o.stream = opj_stream_create(1 << 16, OPJ_TRUE);
    if (!o.codec || !o.stream) return 0;
    opj_stream_set_user_data(o.stream, &in, nullptr);
    opj_stream_set_user_data_length(o.stream, len);
    opj_stream_set_read_function(o.stream, cs_read);
    opj_stream_set_skip_function(o.stream, cs_skip);
    opj_stream_set_seek_function(o.stream, cs_seek);
    opj_dparameters_t par;
    opj_set_default_decoder_parameters(&par);
    if (!opj_setup_decoder(o.codec, &par)) return 0;
    // on one thread the codec decodes in the calling thread, without a pool
    if (threads != 1 && !opj_codec_set_threads(o.codec, threads > 1 ? threads : opj_get_num_cpus())) return 0;
    if (!opj_read_header(o.stream, o.codec, &o.image) || !o.image) return 0;  // GDCM says why
    const opj_image_t& im = *o.image;
    if (im.numcomps != 1 || im.x0 != 0 || im.y0 != 0 || im.x1 != want.columns || im.y1 != want.rows) return 0;
    const opj_image_comp_t& c0 = im.comps[0];
    const int prec = static_cast<int>(c0.prec);
    if (c0.dx != 1 || c0.dy != 1 || c0.x0 != 0 || c0.y0 != 0 || c0.factor != 0 || prec < 1 || prec > allocated ||
        prec < want.bits_stored || want.high_bit + 1 != want.bits_stored ||
        static_cast<int>(c0.sgnd) != want.pixel_representation)
        return 0;
    // a codestream the codec fails on here is left to GDCM, which may take it another way or says why not
    if (!opj_decode(o.codec, o.stream, o.image) || !opj_end_decompress(o.codec, o.stream)) return 0;
    const opj_image_comp_t& d = o.image->comps[0];
    const size_t n = static_cast<size_t>(want.columns) * want.rows;
    if (!d.data || d.w != want.columns || d.h != want.rows) {
        *why = "the JPEG 2000 codestream decodes to another size than it declares";
        return -1;
    }
    try {
        buf->resize(n * static_cast<size_t>(allocated / 8));
    } catch (...) {
        *why = "no memory for the decoded image";
        return -1;
    }
    const OPJ_INT32* v = d.data;
    if (allocated == 16) {
        auto* out = reinterpret_cast<uint16_t*>(buf->data());
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint16_t>(v[i]);
    } else {
        auto* out = reinterpret_cast<uint8_t*>(buf->data());
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(v[i]);
    }
    *stored = prec;
    return 1;
}
#else
bool have_openjpeg() { return false; }

int decode_j2k_frame(const uint8_t*, size_t, const J2kFrame&, int, std::vector<char>*, int*, std::string*) { return 0; }
#endif

}  // namespace kzdec
