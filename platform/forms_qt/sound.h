// The form programs' sounds: RIFF WAVE files of PCM samples, read and written field by field,
// the two short notices the installation ships (made at build time), and the player through
// which the Qt front end plays them on the machine's audio output.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kz::forms_qt {

struct Wave {
    int rate = 0;      // frames a second
    int channels = 0;  // 1 or 2
    int bits = 0;      // 8 (unsigned) or 16 (signed) a sample
    std::vector<std::uint8_t> data;  // the frames, interleaved, as stored
};

// Reads a RIFF WAVE file of PCM samples (8 or 16 bits, 1 or 2 channels, 1 to 192000 frames a
// second). False when the file is not one or is cut short.
bool read_wave(const std::string& path, Wave* out);
// Writes a wave file (through a temporary file renamed over the target). False on failure.
bool write_wave(const std::string& path, const Wave& w);

// The batch runner's two notices, 16-bit mono, under half a second: a rising two-note chime when
// a project is done, a falling low double tone when it failed.
Wave notice_sound(bool success);

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Plays the file without waiting for its end; a sound still playing stops first. A file that
    // is no wave file, or a machine without audio output, plays nothing.
    virtual void play(const std::string& path) = 0;
};

// The machine's audio output (ALSA's default device).
std::unique_ptr<SoundPlayer> make_sound_player();

}  // namespace kz::forms_qt
