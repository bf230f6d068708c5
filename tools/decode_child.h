// What the DICOM reader's decoding programs (dicom_decode.exe over GDCM, j2k_decode.exe over OpenJPEG) share:
// their binary records on the channel they are started with (the layout is dicom/dicom_decoder.cpp's), the guard
// that keeps the codecs off that channel and leaves nothing behind, the bound of the address space one request may
// take, and the decoding of a grey JPEG 2000 codestream straight through OpenJPEG.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cmdline/cmdline.h"

namespace kzdec {

bool read_all(int fd, void* p, size_t n);
bool write_all(int fd, const void* p, size_t n);
void put32(std::string& s, uint32_t v);
void put64(std::string& s, uint64_t v);
void put_text(std::string& s, const std::string& t);

// The guard a decoding program takes before anything else, so that nothing a library under it does reaches the
// reader or outlives the program:
// - the requests and answers move from standard input and output to descriptors of their own, closed on exec;
//   standard input becomes /dev/null, and standard output and error go to a file of this program, so that what
//   the codecs print is no answer: a refusal says what they printed while they failed (codec_words);
// - temporary files go to the folder --temp-folder=DIR names (the reader makes one for each program and removes
//   it), else to one made here: it is the TMPDIR of the libraries, emptied after every request and removed at
//   the end;
// - a program that leads its process group ends it whole when its parent dies (the parent-death signal, a
//   SIGTERM here) or when it is stopped (SIGTERM, SIGINT, SIGHUP): nothing it started lives on.
// false with *why when the descriptors cannot be moved.
bool guard(int argc, char** argv, std::string* why);
// The request's descriptor and the answers' (the guard's; before it, standard input and output).
int request_fd();
// Between two requests: the temporary folder emptied, the codecs' output before this request forgotten.
void next_request();
// What the codecs printed since next_request, on one line, at most max_bytes of its end ("" when nothing).
std::string codec_words(size_t max_bytes = 120);
// The end of the program: the temporary folder removed.
void finish();

// The answer with this status and text and no samples: -1, a refusal (why); 0, j2k_decode.exe's "not taken here".
bool answer_without(int32_t status, const std::string& text);

// The decoded samples' answer: what the codecs printed while they decoded (codec_words), the head (columns, rows,
// frames, bits allocated, bits stored, high bit, pixel representation, samples per pixel), the photometric
// interpretation as delivered and the samples.
// Decoded samples: in a buffer of the program's own (own), or left in the codec's buffer they were decoded into and
// packed there (taken), so that a frame is not copied once more for its answer.
class Samples {
public:
    std::vector<char> own;
    // The codec's buffer, freed by release, whose first bytes hold the samples.
    void take(void* buffer, size_t bytes, void (*release)(void*)) { taken_ = {buffer, release}, taken_bytes_ = bytes; }
    const char* data() const { return taken_ ? static_cast<const char*>(taken_.get()) : own.data(); }
    size_t size() const { return taken_ ? taken_bytes_ : own.size(); }

private:
    std::unique_ptr<void, void (*)(void*)> taken_{nullptr, nullptr};
    size_t taken_bytes_ = 0;
};

bool answer_samples(const int32_t head[8], const std::string& photometric, const Samples& samples);

// The address space one request may take: what the process holds now, the coded data twice, the decoded frames
// three times (the codec's own buffer, a decoder's and the answer), the codec's threads' stacks and heaps (as many
// threads as it is given, or the processors this process may use) and room for its tables. Data that claim more than their header fail their allocation instead of taking the machine's memory.
void bound_memory(uint64_t coded_bytes, uint64_t max_bytes, int codec_threads);

// The frame a grey JPEG 2000 codestream must be to be taken: the DICOM header's size and pixel format.
struct J2kFrame {
    uint32_t columns = 0, rows = 0;
    int bits_allocated = 0, bits_stored = 0, high_bit = 0, pixel_representation = 0;
};

// The value of the option --codec-threads=N (at least 0), or `otherwise` when it is not given.
int codec_threads_option(int argc, char** argv, int otherwise);

// A decoding program's start, the same for each: the installation's kit environment (its language), its command
// line (--help, --version, an unknown option), --codec-threads into *codec_threads (without it, the processors this
// process may use, counted once: kz::thread_count) and the guard. -1 to go on,
// else the program's exit code (its reason said on standard error under its name).
int begin_program(int argc, char** argv, const kz::pf::ProgramHelp& help, int* codec_threads);

// Whether OpenJPEG is built in (without it nothing is taken).
bool have_openjpeg();

// One grey JPEG 2000 frame (a bare codestream of one component) through OpenJPEG on `threads` threads (1: in the
// calling thread; 0: every processor this process may use). Taken only where its delivery is GDCM's, to the bit: the codestream's one
// component of the frame's size and sign, its precision within the bits allocated and at least the bits stored (a
// codestream with more bits than the header declares is delivered at its own precision, as GDCM corrects it).
// 1: *samples and *stored hold the samples (bits allocated each, taken in the codec's own buffer) and their
// precision; 0: not such a frame, or one the codec fails on here; -1: *why says why it fails.
int decode_j2k_frame(const uint8_t* data, size_t length, const J2kFrame& want, int threads, Samples* samples,
                     int* stored, std::string* why);

}  // namespace kzdec
