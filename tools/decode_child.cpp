#include "decode_child.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "cmdline/installation_env.h"
#include "futil/KZfutil.h"
#include "misc/KZmisc.h"
#include "threads/threads.h"

#ifdef KZ_HAVE_OPENJPEG
#include <openjpeg.h>
#endif

namespace kzdec {

namespace {

int g_in = 0, g_out = 1;  // the requests' and answers' descriptors
int g_capture = -1;       // the codecs' standard output and error: a file without a name
int g_temp_fd = -1;       // the libraries' temporary folder, open, so that a signal handler can empty it
char g_temp[4096] = "";   // its path

// Removes what the folder holds, folders in it with their contents (a few levels deep). Only system calls, so
// that the end on a signal can call it too.
void empty_folder(int dir, int depth) {
    alignas(dirent64) char buf[4096];
    for (int pass = 0; pass < 4; ++pass) {
        bool removed = false;
        if (lseek(dir, 0, SEEK_SET) < 0) return;
        ssize_t n;
        while ((n = getdents64(dir, buf, sizeof buf)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto* d = reinterpret_cast<const dirent64*>(buf + at);
                at += d->d_reclen;
                const char* name = d->d_name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
                if (unlinkat(dir, name, 0) == 0) {
                    removed = true;
                } else if ((errno == EISDIR || errno == EPERM) && depth < 4) {
                    const int sub = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                    if (sub >= 0) {
                        empty_folder(sub, depth + 1);
                        close(sub);
                    }
                    removed = unlinkat(dir, name, AT_REMOVEDIR) == 0 || removed;
                }
            }
        }
        if (!removed) return;
    }
}

void remove_temp() {
    if (g_temp_fd < 0) return;
    empty_folder(g_temp_fd, 0);
    rmdir(g_temp);
}

// The end on the parent's death or a stop: the temporary folder removed, then the whole group this program leads
// (itself and whatever a library started) killed.
void on_end_signal(int sig) {
    remove_temp();
    if (getpgrp() == getpid()) killpg(0, SIGKILL);
    signal(sig, SIG_DFL);
    raise(sig);
    _exit(128 + sig);
}

// What a codec prints when it is only tried: GDCM hands a JPEG frame to its 8-bit build of the IJG codec first and,
// on this line, to its 12- and 16-bit builds, so it comes with every frame of more than 8 bits and says nothing of
// the data.
const char* const kTrialWords[] = {"Unsupported JPEG data precision"};

std::string option(int argc, char** argv, const char* name) {
    const size_t n = std::strlen(name);
    std::string v;
    for (int k = 1; k < argc; ++k)
        if (std::strncmp(argv[k], name, n) == 0) v = argv[k] + n;
    return v;
}

}  // namespace

bool guard(int argc, char** argv, std::string* why) {
    const int in = fcntl(0, F_DUPFD_CLOEXEC, 3), out = fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (in < 0 || out < 0) {
        *why = "no request channel on standard input and output";
        return false;
    }
    std::string dir = option(argc, argv, "--temp-folder=");
    if (dir.empty()) {
        // named for this process, as the reader names the folders it makes: one left by a kill is removed by the
        // next reader
        const char* base = std::getenv("TMPDIR");
        const std::string place = base && *base ? base : "/tmp";
        if (!kz::make_owned_folder(place, "dicom_decode.", dir)) {
            *why = "no temporary folder in " + place + ": " + std::strerror(errno);
            return false;
        }
    }
    if (dir.size() >= sizeof g_temp) {
        *why = "the temporary folder's path is too long";
        return false;
    }
    g_temp_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (g_temp_fd < 0) {
        *why = "the temporary folder " + dir + " cannot be opened: " + std::strerror(errno);
        return false;
    }
    std::memcpy(g_temp, dir.c_str(), dir.size() + 1);
    setenv("TMPDIR", g_temp, 1);
    g_capture = open(g_temp, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (g_capture < 0) {
        std::string name = dir + "/codec.XXXXXX";
        g_capture = mkostemp(name.data(), O_CLOEXEC);
        if (g_capture >= 0) unlink(name.c_str());
    }
    const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (g_capture < 0 || null < 0 || dup2(null, 0) < 0 || dup2(g_capture, 1) < 0 || dup2(g_capture, 2) < 0) {
        *why = std::string("the codecs' output cannot be set aside: ") + std::strerror(errno);
        return false;
    }
    close(null);
    g_in = in;
    g_out = out;
    struct sigaction sa {};
    sa.sa_handler = on_end_signal;
    sigfillset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
    // the parent-death signal the process layer armed (SIGKILL) stays armed until this one replaces it
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    return true;
}

int request_fd() { return g_in; }

void next_request() {
    if (g_temp_fd >= 0) empty_folder(g_temp_fd, 0);
    std::fflush(stdout);
    std::fflush(stderr);
    if (g_capture >= 0 && ftruncate(g_capture, 0) == 0) lseek(g_capture, 0, SEEK_SET);
}

std::string codec_words(size_t max_bytes) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    struct stat st {};
    if (g_capture < 0 || fstat(g_capture, &st) != 0 || st.st_size <= 0) return "";
    // the end of what was printed: the codec's last complaint is why it gave up
    const off_t size = st.st_size, from = size > 4096 ? size - 4096 : 0;
    std::string text(static_cast<size_t>(size - from), '\0');
    const ssize_t got = pread(g_capture, text.data(), text.size(), from);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    std::string line, last;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string one = text.substr(start, end - start);
        start = end + 1;
        for (char& c : one)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
        const size_t a = one.find_first_not_of(' '), b = one.find_last_not_of(' ');
        if (a == std::string::npos) continue;
        one = one.substr(a, b - a + 1);
        if (one == last) continue;  // said again (once per try)
        if (std::any_of(std::begin(kTrialWords), std::end(kTrialWords),
                        [&](const char* w) { return one.rfind(w, 0) == 0; }))
            continue;
        last = one;
        if (!line.empty()) line += "; ";
        line += one;
    }
    if (line.size() > max_bytes) line = "..." + line.substr(line.size() - max_bytes + 3);
    return line;
}

void finish() {
    remove_temp();
    g_temp_fd = -1;
}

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
    return write_all(g_out, a.data(), a.size());
}

bool answer_samples(const int32_t head[8], const std::string& photometric, const Samples& samples) {
    std::string a = "KZDA";
    put32(a, 1);
    put_text(a, codec_words());  // what the codec said of data it decoded all the same
    for (int k = 0; k < 8; ++k) put32(a, static_cast<uint32_t>(head[k]));
    put_text(a, photometric);
    put64(a, samples.size());
    return write_all(g_out, a.data(), a.size()) && write_all(g_out, samples.data(), samples.size());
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
    if (threads <= 0) threads = kz::thread_count();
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

int decode_j2k_frame(const uint8_t* data, size_t len, const J2kFrame& want, int threads, Samples* buf, int* stored,
                     std::string* why) {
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
    if (threads != 1 && !opj_codec_set_threads(o.codec, threads > 1 ? threads : kz::thread_count())) return 0;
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
    // packed where they lie, each sample into the first bytes of its own 32-bit value or of one before it, and the
    // codec's buffer taken over as the answer's
    OPJ_INT32* const v = o.image->comps[0].data;
    auto* const bytes = reinterpret_cast<unsigned char*>(v);  // read and written as bytes: one buffer, two types
    for (size_t i = 0; i < n; ++i) {
        OPJ_INT32 value;
        std::memcpy(&value, bytes + 4 * i, 4);
        if (allocated == 16) {
            const uint16_t u = static_cast<uint16_t>(value);
            std::memcpy(bytes + 2 * i, &u, 2);
        } else {
            bytes[i] = static_cast<uint8_t>(value);
        }
    }
    o.image->comps[0].data = nullptr;
    buf->take(v, n * static_cast<size_t>(allocated / 8), opj_image_data_free);
    *stored = prec;
    return 1;
}
#else
bool have_openjpeg() { return false; }

int decode_j2k_frame(const uint8_t*, size_t, const J2kFrame&, int, Samples*, int*, std::string*) { return 0; }
#endif

int begin_program(int argc, char** argv, const kz::pf::ProgramHelp& help, int* codec_threads) {
    // what the environment sets already stays
    kz::pf::use_installation_env();
    if (const int rc = kz::pf::command_line(argc, argv, help); rc >= 0) return rc;
    // a thread count that is no whole number is refused, not taken for the default
    for (int k = 1; k < argc; ++k) {
        if (std::strncmp(argv[k], "--codec-threads=", 16) != 0) continue;
        const char* const v = argv[k] + 16;
        const char* const end = v + std::strlen(v);
        int n = 0;
        const auto r = std::from_chars(v, end, n);
        if (r.ec != std::errc() || r.ptr != end || n < 0 || n > 4096) {
            std::fprintf(stderr, "%s: %s%s\n", help.name,
                         kz::pf::in_language({"--codec-threads takes a whole number of threads from 0 (the processors "
                                              "the program may use) to 4096: ",
                                              "--codec-threads には 0 (プログラムが使えるプロセッサー) から 4096 までの"
                                              "スレッド数を整数で指定してください: "}),
                         v);
            kz::pf::print_usage(help, std::cerr);
            return kz::pf::kExitUsage;
        }
    }
    // the codecs' pools take their size once, from the processors this process may use (its affinity mask and its
    // cgroups' quotas, or KZ_THREADS), where the caller does not give it
    *codec_threads = codec_threads_option(argc, argv, 0);
    if (*codec_threads <= 0) *codec_threads = kz::thread_count();
    std::string why;
    if (!guard(argc, argv, &why)) {
        std::fprintf(stderr, "%s: %s\n", help.name, why.c_str());
        return 2;
    }
    return -1;
}

}  // namespace kzdec
