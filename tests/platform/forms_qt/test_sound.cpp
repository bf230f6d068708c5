// The form programs' sounds: the two notices as wave files (written, read back, told apart), the
// wave reader's refusals of what is no playable wave file, and the Qt front end handing a sound
// to its player with the file asked for (a recording player: no real audio in the tests).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "forms_qt/forms_qt.h"
#include "forms_qt/sound.h"
#include "test_util.h"

using namespace kz::forms_qt;

namespace {

std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string le32(std::uint32_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
}
std::string le16(std::uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// A wave file by its fields: format code, channels, rate, bits, and the data chunk's stated size and bytes.
std::string wave_bytes(std::uint16_t format, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                       std::uint32_t data_size, const std::string& data, const std::string& before_data = {}) {
    const std::uint16_t align = static_cast<std::uint16_t>(channels * bits / 8);
    std::string fmt = le16(format) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits);
    std::string body = "WAVE" + std::string("fmt ") + le32(16) + fmt + before_data + "data" + le32(data_size) + data;
    return "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body;
}

class RecordingPlayer : public SoundPlayer {
public:
    explicit RecordingPlayer(std::vector<std::string>* played) : played_(played) {}
    void play(const std::string& path) override { played_->push_back(path); }

private:
    std::vector<std::string>* played_;
};

int g_argc = 1;
char g_arg0[] = "test_forms_qt";
char* g_argv[] = {g_arg0, nullptr};

}  // namespace

TEST(FormsSound, TheTwoNoticesAreShortWaveFilesThatReadBack) {
    kz_test::TempDir d;
    Wave read[2];
    for (int i = 0; i < 2; ++i) {
        const Wave w = notice_sound(i == 0);
        const std::string path = d.file(i == 0 ? "wavcomplet.w" : "wavfail.w");
        ASSERT_TRUE(write_wave(path, w));
        ASSERT_TRUE(read_wave(path, &read[i])) << path;
        EXPECT_EQ(read[i].rate, w.rate);
        EXPECT_EQ(read[i].channels, 1);
        EXPECT_EQ(read[i].bits, 16);
        EXPECT_EQ(read[i].data, w.data);
        const double seconds = static_cast<double>(read[i].data.size()) / 2 / read[i].rate;
        EXPECT_GT(seconds, 0.2);
        EXPECT_LT(seconds, 0.5);
        // the header a player reads: "RIFF", the size of what follows, "WAVE"
        const std::string b = bytes_of(path);
        EXPECT_EQ(b.substr(0, 4) + b.substr(8, 4), "RIFFWAVE");
        EXPECT_EQ(b.substr(4, 4), le32(static_cast<std::uint32_t>(b.size() - 8)));
        // loud enough to hear, never clipped
        int peak = 0;
        for (size_t k = 0; k + 1 < w.data.size(); k += 2) {
            const auto s = static_cast<std::int16_t>(w.data[k] | (w.data[k + 1] << 8));
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        }
        EXPECT_GT(peak, 4000);
        EXPECT_LT(peak, 32767);
    }
    EXPECT_NE(read[0].data, read[1].data);
}

TEST(FormsSound, WhatIsNoPlayableWaveFileIsRefused) {
    kz_test::TempDir d;
    const std::string frames(400, '\x10');
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"plain", wave_bytes(1, 1, 8000, 16, 400, frames), true},
        {"eight bits stereo", wave_bytes(1, 2, 8000, 8, 400, frames), true},
        {"a chunk before the data", wave_bytes(1, 1, 8000, 16, 400, frames, "LIST" + le32(3) + std::string("abc\0", 4)), true},
        {"data cut short", wave_bytes(1, 1, 8000, 16, 4000, frames), false},
        {"compressed", wave_bytes(2, 1, 8000, 16, 400, frames), false},
        {"24 bits", wave_bytes(1, 1, 8000, 24, 399, frames.substr(0, 399)), false},
        {"three channels", wave_bytes(1, 3, 8000, 16, 396, frames.substr(0, 396)), false},
        {"no rate", wave_bytes(1, 1, 0, 16, 400, frames), false},
        {"not RIFF", "RIFX" + wave_bytes(1, 1, 8000, 16, 400, frames).substr(4), false},
        {"no data chunk", wave_bytes(1, 1, 8000, 16, 400, frames).substr(0, 36), false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        const std::string path = d.file("x.w");
        put(path, c.bytes);
        Wave w;
        EXPECT_EQ(read_wave(path, &w), c.ok) << c.name;
        if (c.ok) { EXPECT_EQ(w.data.size(), 400u) << c.name; }
    }
    Wave w;
    EXPECT_FALSE(read_wave(d.file("missing.w"), &w));
}

TEST(FormsSound, TheQtFrontEndHandsTheFileToItsPlayer) {
    QtWindows windows(g_argc, g_argv);
    std::vector<std::string> played;
    windows.set_sound_player(std::make_unique<RecordingPlayer>(&played));
    windows.front().play_sound("/inst/bin/pc11_64/wavcomplet.w");
    windows.front().play_sound("/inst/bin/pc11_64/wavfail.w");
    EXPECT_EQ(played, (std::vector<std::string>{"/inst/bin/pc11_64/wavcomplet.w", "/inst/bin/pc11_64/wavfail.w"}));
    // without a player (no audio output) nothing plays and nothing fails
    windows.set_sound_player(nullptr);
    windows.front().play_sound("/inst/bin/pc11_64/wavcomplet.w");
    EXPECT_EQ(played.size(), 2u);
    // the machine's own player: a second sound stops the first, a file that is none plays nothing, and the
    // player goes without waiting for a sound's end (silent where there is no audio output, as here)
    kz_test::TempDir d;
    ASSERT_TRUE(write_wave(d.file("a.w"), notice_sound(true)));
    auto real = make_sound_player();
    real->play(d.file("a.w"));
    real->play(d.file("a.w"));
    real->play(d.file("missing.w"));
    real.reset();
}
