#include "forms_qt/sound.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

#include "futil/KZbinio.h"

namespace kz::forms_qt {

namespace {

bool tag_is(const char (&got)[4], const char* want) { return std::memcmp(got, want, 4) == 0; }

}  // namespace

bool read_wave(const std::string& path, Wave* out) {
    kz::BinReader r;
    if (!r.open(path)) return false;
    char riff[4], wave[4];
    std::uint32_t riff_size = 0;
    if (!r.bytes(riff, 4) || !r.u32(riff_size) || !r.bytes(wave, 4) || !tag_is(riff, "RIFF") || !tag_is(wave, "WAVE"))
        return false;
    Wave w;
    bool have_format = false;
    for (;;) {
        char id[4];
        std::uint32_t size = 0;
        if (!r.bytes(id, 4) || !r.u32(size)) return false;  // no data chunk
        if (!r.fits(size, 1)) return false;
        if (tag_is(id, "fmt ")) {
            std::uint16_t format = 0, channels = 0, align = 0, bits = 0;
            std::uint32_t rate = 0, byte_rate = 0;
            if (size < 16 || !r.u16(format) || !r.u16(channels) || !r.u32(rate) || !r.u32(byte_rate) ||
                !r.u16(align) || !r.u16(bits) || !r.skip(size - 16))
                return false;
            if (format != 1 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate < 1 ||
                rate > 192000 || align != channels * bits / 8)
                return false;
            w.rate = static_cast<int>(rate);
            w.channels = channels;
            w.bits = bits;
            have_format = true;
        } else if (tag_is(id, "data")) {
            if (!have_format) return false;
            const std::uint32_t frame = static_cast<std::uint32_t>(w.channels * w.bits / 8);
            w.data.resize(size - size % frame);
            if (!r.bytes(w.data.data(), w.data.size())) return false;
            *out = std::move(w);
            return true;
        } else if (!r.skip(size + (size & 1))) {
            return false;
        }
        if (size & 1 && tag_is(id, "fmt ") && !r.skip(1)) return false;
    }
}

bool write_wave(const std::string& path, const Wave& w) {
    kz::AtomicFile f(path);
    if (!f.is_open()) return false;
    kz::BinWriter o(f.handle());
    const std::uint32_t size = static_cast<std::uint32_t>(w.data.size());
    const std::uint16_t align = static_cast<std::uint16_t>(w.channels * w.bits / 8);
    o.bytes("RIFF", 4);
    o.u32(4 + 8 + 16 + 8 + size + (size & 1));
    o.bytes("WAVE", 4);
    o.bytes("fmt ", 4);
    o.u32(16);
    o.u16(1);  // PCM
    o.u16(static_cast<std::uint16_t>(w.channels));
    o.u32(static_cast<std::uint32_t>(w.rate));
    o.u32(static_cast<std::uint32_t>(w.rate) * align);
    o.u16(align);
    o.u16(static_cast<std::uint16_t>(w.bits));
    o.bytes("data", 4);
    o.u32(size);
    o.bytes(w.data.data(), w.data.size());
    if (size & 1) o.u8(0);
    if (!o.ok()) return false;
    return f.commit();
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
    AlsaPlayer() { snd_lib_error_set_handler(quiet_alsa); }
    ~AlsaPlayer() override { stop(); }

    void play(const std::string& path) override {
        Wave w;
        if (!read_wave(path, &w)) return;
        std::lock_guard<std::mutex> lock(mutex_);
        stop();
        stop_ = false;
        worker_ = std::thread([this, w = std::move(w)] { run(w); });
    }

private:
    void stop() {
        stop_ = true;
        if (worker_.joinable()) worker_.join();
    }

    void run(const Wave& w) {
        snd_pcm_t* pcm = nullptr;
        // opened without waiting for a busy device; a machine without audio output stays silent
        if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return;
        const snd_pcm_format_t format = w.bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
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
            if (done < 0) done = snd_pcm_recover(pcm, static_cast<int>(done), 1);
            if (done < 0) break;
            at += static_cast<size_t>(done);
        }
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
