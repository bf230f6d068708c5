// dicom_decode.exe: the DICOM reader's decoder of the compressed pixel data it does not decode itself (JPEG
// baseline and extended, JPEG-LS, JPEG 2000 and whatever else GDCM knows), over GDCM (libgdcm). The reader starts
// one per reading thread and keeps it for the files that follow; the codecs under GDCM can crash on hostile data,
// and a crash here ends only this process, which the reader takes as the file's refusal.
//
// Requests come on standard input and answers go to standard output, as little-endian binary records (the
// layout is dicom/dicom_decoder.h's):
//   request  "KZDQ", u32 path length, the path, u64 the most bytes the decoded frames may take
//   answer   "KZDA", i32 1 or -1, u32 text length, the text (why, for -1: with what the codec printed as it
//            failed; for 1 what it printed while it decoded), and for 1: i32 columns, rows, frames, bits allocated, bits stored, high bit, pixel
//            representation, samples per pixel, u32 length and the photometric interpretation, u64 byte count and
//            the samples (frame after frame, samples interleaved)
// Once started, the program moves the channel to descriptors of its own: what the codecs print goes to a file of
// its own, never into an answer (kzdec::guard). Their temporary files go to --temp-folder=DIR (else a folder made
// here), emptied after every request; and it runs no other program: GDCM's fallback to an outside JPEG decoder
// through the shell (system()) fails here, and GDCM's own codec's refusal stands.
// The process ends when its input ends. Started with --codec-threads=N, it decodes a JPEG 2000 frame on N
// threads (the reader decoding on several threads at once gives each child its share of the processors); without
// it, on every processor this process may use. GDCM's own JPEG 2000 codec takes the same count (1: no pool).
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cmdline/cmdline.h"
#include "cmdline/installation_env.h"
#include "decode_child.h"

#include <gdcmImage.h>
#include <gdcmImageReader.h>
#include <gdcmPhotometricInterpretation.h>
#include <gdcmPixelFormat.h>
#include <gdcmSequenceOfFragments.h>
#include <gdcmTrace.h>
#include <gdcmTransferSyntax.h>

namespace {

using kzdec::answer_without;

// A refusal with what the codecs printed while they failed on this request: their reason in their words.
bool refuse(const std::string& why) {
    const std::string words = kzdec::codec_words();
    return answer_without(-1, words.empty() ? why : why + ": " + words);
}

// The photometric interpretation of the samples as delivered, without its padding. JPEG 2000's colour transforms
// (YBR_RCT, YBR_ICT) are undone by the codec, which hands back RGB; every other kind is delivered as the file
// names it, subsampled chroma filled in to every pixel.
std::string delivered_colour(const gdcm::Image& img, int spp) {
    const char* named = gdcm::PhotometricInterpretation::GetPIString(img.GetPhotometricInterpretation());
    std::string pi = named ? named : "";
    while (!pi.empty() && (pi.back() == ' ' || pi.back() == '\0')) pi.pop_back();
    if (spp == 3 && (pi == "YBR_RCT" || pi == "YBR_ICT")) return "RGB";
    return pi;
}

// Whether a fragment opens a coded frame: JPEG and JPEG-LS (SOI), a JPEG 2000 codestream (SOC, SIZ) or a JP2 file.
bool opens_frame(const uint8_t* p, size_t n) {
    static const uint8_t jp2[8] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20};
    return (n >= 2 && p[0] == 0xFF && p[1] == 0xD8) || (n >= 4 && p[0] == 0xFF && p[1] == 0x4F && p[2] == 0xFF && p[3] == 0x51) ||
           (n >= 8 && std::memcmp(p, jp2, 8) == 0);
}

// Every coded frame ends with its end marker (FFD9: JPEG's end of image, JPEG 2000's end of codestream) before
// the fragment's padding: a frame cut short is refused here, as some codecs search such a stream for seconds
// before they give up. Data of another kind are left to GDCM.
bool frames_whole(const gdcm::Image& img, std::string* why) {
    const gdcm::SequenceOfFragments* sf = img.GetDataElement().GetSequenceOfFragments();
    if (!sf || sf->GetNumberOfFragments() == 0) return true;
    const size_t n = sf->GetNumberOfFragments();
    auto bytes = [sf](size_t k, size_t* len) -> const uint8_t* {
        const gdcm::ByteValue* bv = sf->GetFragment(k).GetByteValue();
        *len = bv ? static_cast<size_t>(bv->GetLength()) : 0;
        return bv ? reinterpret_cast<const uint8_t*>(bv->GetPointer()) : nullptr;
    };
    size_t len = 0;
    const uint8_t* first = bytes(0, &len);
    if (!first || !opens_frame(first, len)) return true;
    int32_t frame = 0;
    for (size_t k = 0; k < n; ++k) {
        size_t next_len = 0;
        const uint8_t* next = k + 1 < n ? bytes(k + 1, &next_len) : nullptr;
        if (next && !opens_frame(next, next_len)) continue;  // the frame goes on in the next fragment
        ++frame;
        const uint8_t* p = bytes(k, &len);
        while (p && len > 0 && (p[len - 1] == 0x00 || p[len - 1] == 0xFF)) --len;  // padding, fill bytes
        if (!p || len < 2 || p[len - 2] != 0xFF || p[len - 1] != 0xD9) {
            *why = "the coded data of frame " + std::to_string(frame) + " end without their end marker: cut short";
            return false;
        }
    }
    return true;
}

int g_codec_threads = 0;  // --codec-threads, else the processors this process may use

// One grey JPEG 2000 frame straight through OpenJPEG, the codec GDCM's own JPEG 2000 support calls, on the
// threads the reader gave (GDCM's starts a pool of every processor for each frame): one frame of one sample per
// pixel, its fragments joined, taken where kzdec::decode_j2k_frame takes it. 1: *buf and *stored hold the samples
// and their precision; 0: GDCM decodes it; -1: *why says why it fails.
int decode_j2k(const gdcm::Image& img, kzdec::Samples* buf, int* stored, std::string* why) {
    if (!kzdec::have_openjpeg()) return 0;
    const gdcm::TransferSyntax ts = img.GetTransferSyntax();
    if (ts != gdcm::TransferSyntax::JPEG2000Lossless && ts != gdcm::TransferSyntax::JPEG2000) return 0;
    const gdcm::PixelFormat& pf = img.GetPixelFormat();
    const unsigned* dims = img.GetDimensions();
    if ((img.GetNumberOfDimensions() >= 3 && dims[2] != 1) || pf.GetSamplesPerPixel() != 1) return 0;
    const gdcm::SequenceOfFragments* sf = img.GetDataElement().GetSequenceOfFragments();
    if (!sf || sf->GetNumberOfFragments() == 0) return 0;
    std::vector<uint8_t> joined;
    const uint8_t* data = nullptr;
    size_t len = 0;
    if (sf->GetNumberOfFragments() == 1) {
        const gdcm::ByteValue* bv = sf->GetFragment(0).GetByteValue();
        if (!bv) return 0;
        data = reinterpret_cast<const uint8_t*>(bv->GetPointer());
        len = bv->GetLength();
    } else {
        for (size_t k = 0; k < sf->GetNumberOfFragments(); ++k) {
            const gdcm::ByteValue* bv = sf->GetFragment(k).GetByteValue();
            if (!bv) return 0;
            joined.insert(joined.end(), reinterpret_cast<const uint8_t*>(bv->GetPointer()),
                          reinterpret_cast<const uint8_t*>(bv->GetPointer()) + bv->GetLength());
        }
        data = joined.data();
        len = joined.size();
    }
    kzdec::J2kFrame want;
    want.columns = dims[0];
    want.rows = dims[1];
    want.bits_allocated = pf.GetBitsAllocated();
    want.bits_stored = pf.GetBitsStored();
    want.high_bit = pf.GetHighBit();
    want.pixel_representation = pf.GetPixelRepresentation();
    return kzdec::decode_j2k_frame(data, len, want, g_codec_threads, buf, stored, why);
}

bool answer(const std::string& path, uint64_t max_bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return refuse("cannot open the file");
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    kzdec::bound_memory(size > 0 ? static_cast<uint64_t>(size) : 0, max_bytes, g_codec_threads);

    gdcm::ImageReader reader;
    reader.SetFileName(path.c_str());
    if (!reader.Read()) return refuse("GDCM cannot read the file's image");
    const gdcm::Image& img = reader.GetImage();
    const unsigned* dims = img.GetDimensions();
    const int ndim = static_cast<int>(img.GetNumberOfDimensions());
    const uint64_t cols = dims[0], rows = dims[1], frames = ndim >= 3 ? dims[2] : 1;
    const gdcm::PixelFormat& pf = img.GetPixelFormat();
    const uint64_t length = img.GetBufferLength();
    if (cols < 1 || rows < 1 || frames < 1) return refuse("GDCM finds an empty image");
    if (length > max_bytes)
        return refuse("the image would take " + std::to_string(length) + " bytes, more than the file can hold");
    std::string why;
    if (!frames_whole(img, &why)) return refuse(why);
    kzdec::Samples samples;
    std::vector<char>& buf = samples.own;
    int stored = 0;  // the direct JPEG 2000 path's precision
    const int direct = decode_j2k(img, &samples, &stored, &why);
    if (direct < 0) return refuse(why);
    if (direct == 0) {
        try {
            buf.resize(length);
        } catch (...) {
            return refuse("no memory for the decoded image");
        }
        if (!img.GetBuffer(buf.data())) return refuse("GDCM cannot decode the pixel data");
    }
    const int spp = pf.GetSamplesPerPixel();
    const int nbytes = pf.GetBitsAllocated() <= 8 ? 1 : 2;
    if (spp > 1 && img.GetPlanarConfiguration() == 1) {
        // colour planes into interleaved samples, frame by frame
        std::vector<char> tmp(buf.size());
        const uint64_t plane = cols * rows * static_cast<uint64_t>(nbytes), frame = plane * spp;
        for (uint64_t fr = 0; fr < frames && (fr + 1) * frame <= buf.size(); ++fr)
            for (uint64_t i = 0; i < cols * rows; ++i)
                for (int s = 0; s < spp; ++s)
                    std::memcpy(&tmp[fr * frame + (i * spp + s) * nbytes], &buf[fr * frame + s * plane + i * nbytes],
                                static_cast<size_t>(nbytes));
        buf.swap(tmp);
    }
    const int32_t head[8] = {static_cast<int32_t>(cols),          static_cast<int32_t>(rows),
                             static_cast<int32_t>(frames),        pf.GetBitsAllocated(),
                             direct ? stored : pf.GetBitsStored(), direct ? stored - 1 : pf.GetHighBit(),
                             pf.GetPixelRepresentation(),         spp};
    return kzdec::answer_samples(head, delivered_colour(img, spp), samples);
}


const char* const kOwnOptions[] = {"--codec-threads=", "--temp-folder=", nullptr};

const kz::pf::ProgramHelp kHelp = {
    "dicom_decode.exe",
    {"dicom_decode.exe [--codec-threads=N] [--temp-folder=DIR] (requests on standard input)",
     "dicom_decode.exe [--codec-threads=N] [--temp-folder=DIR] (要求は標準入力から)"},
    {"The DICOM reader's decoder of compressed pixel data (JPEG, JPEG-LS, JPEG 2000 and the others GDCM knows),\n"
     "started by the reader, which sends it binary requests (a file and the most bytes its frames may take) on\n"
     "standard input and reads the decoded frames from standard output. It ends when its input ends.\n"
     "--codec-threads=N: a JPEG 2000 frame is decoded on N threads (default: every processor it may use).\n"
     "--temp-folder=DIR: the codecs' temporary files go to DIR, emptied after each request (default: a folder of\n"
     "its own in TMPDIR). What the codecs print goes with the answers (into a refusal's reason), never to standard\n"
     "output.\n"
     "Exit code: 0 at the end of its input, 2 for a request it cannot read, 3 when an answer cannot be written.\n",
     "DICOM リーダーの圧縮画素データのデコーダー (JPEG、JPEG-LS、JPEG 2000 ほか GDCM が扱うもの)。リーダーが\n"
     "起動し、標準入力にバイナリの要求 (ファイルとフレームが使える最大バイト数) を送り、デコードしたフレームを\n"
     "標準出力から読みます。入力が終わると終了します。\n"
     "--codec-threads=N: JPEG 2000 の 1 フレームを N スレッドでデコード (既定: 使えるすべてのプロセッサー)。\n"
     "--temp-folder=DIR: コーデックの一時ファイルは DIR に置き、要求ごとに空にします (既定: TMPDIR に作る専用の\n"
     "フォルダー)。コーデックの出力は応答 (拒否の理由) に入り、標準出力には出ません。\n"
     "終了コード: 入力の終わりで 0、読めない要求で 2、応答を書けないとき 3。\n"},
    kOwnOptions};

}  // namespace

// GDCM decodes a JPEG frame its own codec fails on with an outside program, run through the shell by a path fixed
// in its build (system()). That program can loop for ever on hostile data and writes on whatever descriptors it
// inherits; this program runs none: the library's call comes here and fails, GDCM's own codec's refusal standing.
extern "C" int system(const char* command) {
    if (!command) return 0;  // no shell to run a command
    errno = EPERM;
    return -1;
}

// GDCM's JPEG 2000 codec starts a pool for each frame it decodes (a multi-frame file, a colour frame), of as many
// threads as this OpenJPEG call counts online processors (and none for one), whatever the mask and quotas the
// process runs under. The count here is the threads this program's codec is given: the processors it may use,
// counted once, or --codec-threads.
extern "C" int opj_get_num_cpus(void) { return std::max(1, g_codec_threads); }

int main(int argc, char** argv) {
    if (const int rc = kzdec::begin_program(argc, argv, kHelp, &g_codec_threads); rc >= 0) return rc;
    gdcm::Trace::SetDebug(false);
    gdcm::Trace::SetWarning(false);
    gdcm::Trace::SetError(false);
    const int in = kzdec::request_fd();
    int rc = 0;
    for (;;) {
        char magic[4];
        uint32_t n = 0;
        kzdec::next_request();
        if (!kzdec::read_all(in, magic, 4)) break;  // the reader is done
        if (std::memcmp(magic, "KZDQ", 4) != 0 || !kzdec::read_all(in, &n, 4) || n == 0 || n > 65536) {
            rc = 2;
            break;
        }
        std::string path(n, '\0');
        uint64_t max_bytes = 0;
        if (!kzdec::read_all(in, path.data(), n) || !kzdec::read_all(in, &max_bytes, 8)) {
            rc = 2;
            break;
        }
        if (!answer(path, max_bytes)) {
            rc = 3;
            break;
        }
    }
    kzdec::finish();
    return rc;
}
