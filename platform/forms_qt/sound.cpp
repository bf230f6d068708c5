/*
 * Reads and writes RIFF WAVE files, synthesises the two notices and plays wave files through ALSA.
 * Reading loads the whole file first and then walks its chunks, so each bound is checked against
 * bytes already held; writing builds the whole image in memory before a file is touched. The
 * player parses a file on the caller's thread and hands the samples to a worker thread. At most
 * one worker exists at a time: the next sound, or the player's destruction, raises a shared atomic
 * flag and joins the old worker.
 */
#include "forms_qt/sound.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kz::forms_qt {

namespace {

// Little-endian fields of a file held in memory, each read only where the bytes remain.
class Bytes {
public:
    explicit Bytes(std::vector<std::uint8_t> d) : d_(std::move(d)) {}
    bool tag(const char* want) {
        if (left() < 4 || std::memcmp(d_.data() + at_, want, 4) != 0) return false;
        at_ += 4;
        return true;
    }
    bool bytes(char (&out)[4]) {
        if (left() < 4) return false;
        std::memcpy(out, d_.data() + at_, 4);
        at_ += 4;
        return true;
    }
    bool u16(std::uint16_t& v) {
        if (left() < 2) return false;
        v = static_cast<std::uint16_t>(d_[at_] | d_[at_ + 1] << 8);
        at_ += 2;
        return true;
    }
    bool u32(std::uint32_t& v) {
        if (left() < 4) return false;
        v = static_cast<std::uint32_t>(d_[at_]) | static_cast<std::uint32_t>(d_[at_ + 1]) << 8 |
            static_cast<std::uint32_t>(d_[at_ + 2]) << 16 | static_cast<std::uint32_t>(d_[at_ + 3]) << 24;
        at_ += 4;
        return true;
    }
    // Takes a 64-bit count so that a chunk size of 0xFFFFFFFF plus its pad byte cannot wrap to 0
    // and pass the check.
    bool skip(std::uint64_t n) {
        if (left() < n) return false;
        at_ += static_cast<size_t>(n);
        return true;
    }
    bool take(std::vector<std::uint8_t>& out, size_t n) {
        if (left() < n) return false;
        out.assign(d_.begin() + static_cast<std::ptrdiff_t>(at_), d_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
        at_ += n;
        return true;
    }
    // Each reader checks this before it moves at_, so at_ stays at or before the end and the
    // subtraction cannot wrap.
    std::uint64_t left() const { return d_.size() - at_; }

private:
    std::vector<std::uint8_t> d_;
    size_t at_ = 0;
};

// A sound file is short: larger files are not read.
constexpr std::uint64_t kMaxWaveBytes = std::uint64_t(64) << 20;

// Appends the file to out in pieces of up to 64 KB. A file of exactly 64 MB passes, one byte more
// fails; after a failure out may hold part of the file.
bool read_bytes(const std::string& path, std::vector<std::uint8_t>& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::uint8_t buf[65536];
    bool ok = true;
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) {
        if (out.size() + n > kMaxWaveBytes) {
            ok = false;
            break;
        }
        out.insert(out.end(), buf, buf + n);
    }
    if (std::ferror(f)) ok = false;
    std::fclose(f);
    return ok;
}

// Low byte first whatever the machine's own order: 0x1234 is stored as 34 12. Bits above the
// lowest 16 are dropped.
void put16(std::vector<std::uint8_t>& o, std::uint32_t v) {
    o.push_back(static_cast<std::uint8_t>(v & 0xFF));
    o.push_back(static_cast<std::uint8_t>(v >> 8 & 0xFF));
}
void put32(std::vector<std::uint8_t>& o, std::uint32_t v) {
    put16(o, v & 0xFFFF);
    put16(o, v >> 16);
}
void put_tag(std::vector<std::uint8_t>& o, const char* t) { o.insert(o.end(), t, t + 4); }

}  // namespace

bool read_wave(const std::string& path, Wave* out) {
    std::vector<std::uint8_t> data;
    if (!read_bytes(path, data)) return false;
    Bytes r(std::move(data));
    std::uint32_t riff_size = 0;
    if (!r.tag("RIFF") || !r.u32(riff_size) || !r.tag("WAVE")) return false;
    Wave w;
    bool have_format = false;
    // Unknown chunks are skipped wherever they stand, but the format must come before the samples.
    // The walk ends at the first data chunk, and what follows it is not read.
    for (;;) {
        char id[4];
        std::uint32_t size = 0;
        if (!r.bytes(id) || !r.u32(size)) return false;  // no data chunk
        if (size > r.left()) return false;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            std::uint16_t format = 0, channels = 0, align = 0, bits = 0;
            std::uint32_t rate = 0, byte_rate = 0;
            // A format chunk may be longer than the 16 bytes used here: with a size of 18, the
            // last 2 are skipped.
            if (size < 16 || !r.u16(format) || !r.u16(channels) || !r.u32(rate) || !r.u32(byte_rate) ||
                !r.u16(align) || !r.u16(bits) || !r.skip(size - 16))
                return false;
            // The frame size must agree with the other fields: 16-bit stereo needs align 2 * 16 /
            // 8 = 4. This also keeps the divisor used for the data chunk above zero.
            if (format != 1 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate < 1 ||
                rate > 192000 || align != channels * bits / 8)
                return false;
            w.rate = static_cast<int>(rate);
            w.channels = channels;
            w.bits = bits;
            have_format = true;
            if (size & 1 && !r.skip(1)) return false;
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (!have_format) return false;
            const std::uint32_t frame = static_cast<std::uint32_t>(w.channels * w.bits / 8);
            // Drops an incomplete last frame: at 4 bytes a frame, a size of 4099 keeps 4096. The
            // caller's Wave is assigned only after this succeeds, so a failed read leaves it as it
            // was.
            if (!r.take(w.data, size - size % frame)) return false;
            *out = std::move(w);
            return true;
        } else if (!r.skip(static_cast<std::uint64_t>(size) + (size & 1))) {
            return false;
        }
    }
}

bool write_wave(const std::string& path, const Wave& w) {
    const std::uint32_t size = static_cast<std::uint32_t>(w.data.size());
    const std::uint32_t align = static_cast<std::uint32_t>(w.channels * w.bits / 8);
    std::vector<std::uint8_t> o;
    put_tag(o, "RIFF");
    // Counts all that follows this field: the WAVE tag, the format header and body, the data
    // header, the samples and the pad byte. 100 bytes of samples give 136. The data chunk's own
    // size leaves the pad out.
    put32(o, 4 + 8 + 16 + 8 + size + (size & 1));
    put_tag(o, "WAVE");
    put_tag(o, "fmt ");
    put32(o, 16);
    put16(o, 1);  // PCM
    put16(o, static_cast<std::uint32_t>(w.channels));
    put32(o, static_cast<std::uint32_t>(w.rate));
    put32(o, static_cast<std::uint32_t>(w.rate) * align);
    put16(o, align);
    put16(o, static_cast<std::uint32_t>(w.bits));
    put_tag(o, "data");
    put32(o, size);
    o.insert(o.end(), w.data.begin(), w.data.end());
    if (size & 1) o.push_back(0);
    // a temporary file beside the target, renamed over it once whole
    std::string tmp = path + ".XXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0) return false;
    // mkstemp creates the file for its owner alone, so the mode is widened to let other users read
    // it.
    bool ok = fchmod(fd, 0644) == 0;
    for (size_t at = 0; ok && at < o.size();) {
        const ssize_t n = ::write(fd, o.data() + at, o.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else at += static_cast<size_t>(n);
    }
    // The contents reach the disk before the rename, so that a crash cannot leave the target's
    // name on a half-written file.
    ok = ok && fsync(fd) == 0;
    // close stands first so that it runs even after an earlier failure; its own error counts too.
    ok = (::close(fd) == 0) && ok;
    ok = ok && std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

Wave notice_sound(bool success) {
    constexpr int kRate = 22050;
    constexpr double kPi = 3.14159265358979323846;
    struct Note {
        double freq, seconds;
    };
    // done: E5 then A5, a bright rising step; failed: two low falling tones
    const std::vector<Note> notes = success ? std::vector<Note>{{659.25, 0.12}, {880.0, 0.22}}
                                            : std::vector<Note>{{311.13, 0.16}, {233.08, 0.26}};
    Wave w;
    w.rate = kRate;
    w.channels = 1;
    w.bits = 16;
    for (const Note& n : notes) {
        const int frames = static_cast<int>(n.seconds * kRate);
        for (int i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / kRate;
            // a short attack and a decay to silence, so no note clicks at its ends
            const double attack = std::min(1.0, t / 0.005);
            const double decay = std::exp(-4.0 * t / n.seconds) * (1.0 - static_cast<double>(i) / frames);
            // The fundamental plus a weaker second harmonic; the failure notice adds a third one
            // for a rougher tone. The sum stays within 1.5, so samples stay within 9000 * 1.5 =
            // 13500, well inside 16 bits.
            double v = std::sin(2 * kPi * n.freq * t) + 0.3 * std::sin(4 * kPi * n.freq * t);
            if (!success) v += 0.2 * std::sin(6 * kPi * n.freq * t);
            const auto s = static_cast<std::int16_t>(std::lround(9000.0 * attack * decay * v));
            w.data.push_back(static_cast<std::uint8_t>(s & 0xFF));
            w.data.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
        }
    }
    return w;
}

namespace {

// ALSA reports a machine without a sound card on standard error; a missing output is no error here.
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

class AlsaPlayer : public SoundPlayer {
public:
    // The handler is set for the whole process, not just for this player.
    AlsaPlayer() { snd_lib_error_set_handler(quiet_alsa); }
    ~AlsaPlayer() override { stop(); }

    // The file is parsed before the lock and the stop, so an unreadable one leaves a sound already
    // playing alone. The lock keeps two callers from replacing worker_ at once.
    void play(const std::string& path) override {
        Wave w;
        if (!read_wave(path, &w)) return;
        std::lock_guard<std::mutex> lock(mutex_);
        stop();
        // Cleared only after the old worker is joined; cleared earlier, that worker could miss the
        // stop and play on.
        stop_ = false;
        worker_ = std::thread([this, w = std::move(w)] { run(w); });
    }

private:
    // The join is needed as well as the flag: assigning to or destroying a std::thread that is
    // still joinable ends the program.
    void stop() {
        stop_ = true;
        if (worker_.joinable()) worker_.join();
    }

    void run(const Wave& w) {
        snd_pcm_t* pcm = nullptr;
        // opened without waiting for a busy device; a machine without audio output stays silent
        if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return;
        const snd_pcm_format_t format = w.bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
        // Back to blocking mode once the device is open, so that each write waits for room in the
        // buffer. The last two arguments let ALSA resample rates the device lacks and ask for
        // 100000 microseconds of latency.
        if (snd_pcm_nonblock(pcm, 0) < 0 ||
            snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(w.channels),
                               static_cast<unsigned>(w.rate), 1, 100000) < 0) {
            snd_pcm_close(pcm);
            return;
        }
        const size_t frame = static_cast<size_t>(w.channels * w.bits / 8);
        const size_t frames = w.data.size() / frame;
        const size_t piece = static_cast<size_t>(w.rate) / 20;  // 50 ms, so that a stop is heard at once
        size_t at = 0;
        while (at < frames && !stop_) {
            const size_t n = std::min(piece, frames - at);
            snd_pcm_sframes_t done = snd_pcm_writei(pcm, w.data.data() + at * frame, n);
            // Recovery from an underrun or a suspend returns 0, so at does not move and the same
            // piece is written again. An error it cannot mend ends the loop.
            if (done < 0) done = snd_pcm_recover(pcm, static_cast<int>(done), 1);
            if (done < 0) break;
            at += static_cast<size_t>(done);
        }
        // A stop discards what is still queued; a normal end waits until it has been heard.
        if (stop_)
            snd_pcm_drop(pcm);
        else
            snd_pcm_drain(pcm);
        snd_pcm_close(pcm);
    }

    std::mutex mutex_;
    std::thread worker_;
    std::atomic<bool> stop_{false};
};

}  // namespace

std::unique_ptr<SoundPlayer> make_sound_player() { return std::make_unique<AlsaPlayer>(); }

}  // namespace kz::forms_qt
