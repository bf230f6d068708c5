// j2k_decode.exe: the DICOM reader's decoder of grey JPEG 2000 frames, straight through OpenJPEG (libopenjp2),
// without GDCM: the reader hands it the codestream it has read from the file with the frame's size and pixel
// format, and gives every frame it does not take to dicom_decode.exe (GDCM). Being small (no data dictionary), one
// can run beside each reading thread on every processor. A crash on hostile data ends only this process; the
// reader then asks GDCM.
//
// Requests come on standard input and answers go to standard output, as little-endian binary records:
//   request  "KZJQ", u32 codestream length, i32 columns, rows, bits allocated, bits stored, high bit, pixel
//            representation, u64 the most bytes the decoded frame may take, the codestream
//   answer   "KZDA", i32 1 or 0 (not taken here: GDCM decodes it), u32 text length, the text, and for 1 the
//            answer of dicom_decode.exe: i32 columns, rows, frames (1), bits allocated, bits stored (the
//            codestream's precision), high bit, pixel representation, samples per pixel (1), u32 length and an
//            empty photometric interpretation (the header's), u64 byte count and the samples
// Once started, the program moves the channel to descriptors of its own (kzdec::guard): what the codec prints never
// reaches an answer. The process ends when its input ends. --codec-threads=N: a frame is decoded on N threads (default: every
// processor it may use, as dicom_decode.exe does).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cmdline/cmdline.h"
#include "cmdline/installation_env.h"
#include "decode_child.h"

namespace {

constexpr uint32_t kMaxCoded = 1u << 30;

int g_codec_threads = 0;  // --codec-threads, else the processors this process may use, as dicom_decode.exe

bool answer(const std::vector<uint8_t>& coded, const kzdec::J2kFrame& want) {
    kzdec::Samples samples;
    int stored = 0;
    std::string why;
    if (kzdec::decode_j2k_frame(coded.data(), coded.size(), want, g_codec_threads, &samples, &stored, &why) != 1)
        return kzdec::answer_without(0, why);
    const int32_t head[8] = {static_cast<int32_t>(want.columns), static_cast<int32_t>(want.rows), 1,
                             want.bits_allocated, stored, stored - 1, want.pixel_representation, 1};
    return kzdec::answer_samples(head, "", samples);
}

const char* const kOwnOptions[] = {"--codec-threads=", "--temp-folder=", nullptr};

const kz::pf::ProgramHelp kHelp = {
    "j2k_decode.exe",
    {"j2k_decode.exe [--codec-threads=N] [--temp-folder=DIR] (requests on standard input)",
     "j2k_decode.exe [--codec-threads=N] [--temp-folder=DIR] (要求は標準入力から)"},
    {"The DICOM reader's decoder of grey JPEG 2000 frames (OpenJPEG), started by the reader, which sends it binary\n"
     "requests (a codestream with its frame's size and pixel format) on standard input and reads the decoded\n"
     "samples from standard output; a frame it does not take goes to dicom_decode.exe. It ends when its input\n"
     "ends.\n"
     "--codec-threads=N: a frame is decoded on N threads (default: every processor it may use).\n"
     "--temp-folder=DIR: the folder for temporary files, emptied after each request (default: its own in TMPDIR).\n"
     "Exit code: 0 at the end of its input, 2 for a request it cannot read, 3 when an answer cannot be written.\n",
     "DICOM リーダーのグレーの JPEG 2000 フレームのデコーダー (OpenJPEG)。リーダーが起動し、標準入力に\n"
     "バイナリの要求 (コードストリームとフレームの大きさと画素形式) を送り、デコードしたサンプルを標準出力\n"
     "から読みます。扱わないフレームは dicom_decode.exe に回ります。入力が終わると終了します。\n"
     "--codec-threads=N: 1 フレームを N スレッドでデコード (既定: 使えるすべてのプロセッサー)。\n"
     "--temp-folder=DIR: 一時ファイルのフォルダー、要求ごとに空にします (既定: TMPDIR に作る専用のもの)。\n"
     "終了コード: 入力の終わりで 0、読めない要求で 2、応答を書けないとき 3。\n"},
    kOwnOptions};

// The requests until the input ends: 0, or 2 for a request that cannot be read, 3 when an answer cannot be written.
int serve(int in) {
    std::vector<uint8_t> coded;
    for (;;) {
        char magic[4];
        uint32_t n = 0;
        int32_t f[6];
        uint64_t max_bytes = 0;
        kzdec::next_request();
        if (!kzdec::read_all(in, magic, 4)) return 0;  // the reader is done
        if (std::memcmp(magic, "KZJQ", 4) != 0 || !kzdec::read_all(in, &n, 4) || n == 0 || n > kMaxCoded ||
            !kzdec::read_all(in, f, sizeof f) || !kzdec::read_all(in, &max_bytes, 8))
            return 2;
        kzdec::bound_memory(n, max_bytes, g_codec_threads);
        try {
            coded.resize(n);
        } catch (...) {
            return 2;
        }
        if (!kzdec::read_all(in, coded.data(), n)) return 2;
        kzdec::J2kFrame want;
        want.columns = static_cast<uint32_t>(std::max(f[0], 0));
        want.rows = static_cast<uint32_t>(std::max(f[1], 0));
        want.bits_allocated = f[2];
        want.bits_stored = f[3];
        want.high_bit = f[4];
        want.pixel_representation = f[5];
        if (!answer(coded, want)) return 3;
        if (coded.capacity() > (16u << 20)) std::vector<uint8_t>().swap(coded);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (const int rc = kzdec::begin_program(argc, argv, kHelp, &g_codec_threads); rc >= 0) return rc;
    const int in = kzdec::request_fd();
    const int rc = serve(in);
    kzdec::finish();
    return rc;
}
