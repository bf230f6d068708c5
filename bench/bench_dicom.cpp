// The DICOM reader on a CT-like series of 512 x 512 x 300 slices, written once by this program (native 16-bit
// samples and lossless JPEG, and JPEG 2000 lossless by GDCM's gdcmconv from the native files): the folder scan
// with the headers of every file, and every file's pixels (JPEG 2000 through the reader's decoding program, found
// beside this program's build in tools/). When GDCM is found at build time, its image reader reads the same files
// in the same run, on the same one thread (its JPEG 2000 codec on the threads of KZ_THREADS, as the decoding
// program's codec is). The JPEG 2000 rows give the peak resident memory of this process and of
// the decoding program.
//
// KZ_DICOM_BENCH_DIR names a folder that keeps the series (for bench/compare_dicom.py); without it the series is
// written to a temporary folder and removed at the end.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "bench_ct_series.h"
#include "bench_scratch.h"
#include "dicom/KZdicom.h"
#include "modules/dicom_writer.h"
#include "threads/threads.h"

#ifdef KZ_HAVE_GDCM
#include <gdcmImageReader.h>
#include <gdcmJPEG2000Codec.h>
#include <gdcmReader.h>
#endif

namespace {

constexpr int kSize = 512;
constexpr int kSlices = 300;

struct Series {
    std::string root;
    std::vector<std::string> native, lossless, j2k;

    Series() {
        const char* keep = std::getenv("KZ_DICOM_BENCH_DIR");
        if (keep && *keep) {
            root = keep;
        } else {
            root = kz_bench::scratch_dir("kzdicom_bench");
        }
        std::filesystem::create_directories(root + "/native");
        std::filesystem::create_directories(root + "/lossless");
        std::filesystem::create_directories(root + "/j2k");
        std::mt19937 rng(7);
        for (int k = 0; k < kSlices; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "CT%04d.dcm", k);
            native.push_back(root + "/native/" + name);
            lossless.push_back(root + "/lossless/" + name);
            j2k.push_back(root + "/j2k/" + name);
            if (std::filesystem::exists(native.back()) && std::filesystem::exists(lossless.back()) &&
                std::filesystem::exists(j2k.back()))
                continue;
            dcmtest::Image im = slice(k, rng);
            dcmtest::write_bytes(native.back(), dcmtest::make_file(im));
            if (!dcmtest::run_program({"gdcmconv", "--j2k", native.back(), j2k.back()})) j2k.back().clear();
            im.lossless = true;
            im.series_uid += ".1";
            dcmtest::write_bytes(lossless.back(), dcmtest::make_file(im));
        }
    }

    static dcmtest::Image slice(int k, std::mt19937& rng) {
        return bench_ct::slice(k, kSize, "1.2.826.0.1.3680043.9999.1", rng);
    }
};

Series& series() {
    static Series s;
    return s;
}

void folder_and_name(const std::string& path, std::string* folder, std::string* name) {
    const size_t sep = path.rfind('/');
    *folder = path.substr(0, sep);
    *name = path.substr(sep + 1);
}

// The scan of the folder, then every file's header as the import panel reads them to order the slices.
void BM_DicomScanHeaders(benchmark::State& state) {
    const std::vector<std::string>& files = series().native;
    std::string folder, name;
    folder_and_name(files[0], &folder, &name);
    for (auto _ : state) {
        KdicomSeriesList list;
        if (KZdicom_get_series_list(folder.c_str(), name.c_str(), &list) != 1 || list.nfiles != kSlices)
            state.SkipWithError("scan failed");
        for (const std::string& p : list.paths) {
            std::string f, n;
            folder_and_name(p, &f, &n);
            KdicomImage im;
            if (KZdicom_read_fileinfo(f.c_str(), n.c_str(), &im, 0) != 1) state.SkipWithError("header failed");
            benchmark::DoNotOptimize(im.slice_location);
        }
    }
    state.counters["files"] = kSlices;
}

void read_all_pixels(benchmark::State& state, const std::vector<std::string>& files) {
    for (const std::string& p : files)
        if (p.empty()) {
            state.SkipWithError("the series was not written (gdcmconv failed)");
            return;
        }
    for (auto _ : state) {
        int64_t sum = 0;
        for (const std::string& p : files) {
            std::string f, n;
            folder_and_name(p, &f, &n);
            KdicomImage im;
            if (KZdicom_read_fileinfo(f.c_str(), n.c_str(), &im, 1) != 1) state.SkipWithError("read failed");
            sum += im.pixels[static_cast<size_t>(kSize) * 256 + 256];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSlices * kSize * kSize);
}

// Peak resident memory in MB: this process, and the children it has waited for.
double peak_mb(int who) {
    rusage u {};
    getrusage(who, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void BM_DicomPixelsNative(benchmark::State& state) { read_all_pixels(state, series().native); }
void BM_DicomPixelsLossless(benchmark::State& state) { read_all_pixels(state, series().lossless); }
void BM_DicomPixelsJ2k(benchmark::State& state) {
    const std::string tools =
        (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "tools").string();
    KZdicom_set_decoder_program(tools.c_str());
    if (KZdicom_decoder_program().empty()) {
        state.SkipWithError("no decoding program " KZ_DICOM_DECODER_PROGRAM " in the build's tools/");
        return;
    }
    read_all_pixels(state, series().j2k);
    // the decoding program ended and waited for: its peak is the children's
    KZdicom_set_decoder_program(tools.c_str());
    state.counters["peak_MB"] = peak_mb(RUSAGE_SELF);
    state.counters["decoder_peak_MB"] = peak_mb(RUSAGE_CHILDREN);
    rusage u {};
    getrusage(RUSAGE_CHILDREN, &u);
    state.counters["decoder_cpu_s"] = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                                      1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

BENCHMARK(BM_DicomScanHeaders)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DicomPixelsNative)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DicomPixelsLossless)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DicomPixelsJ2k)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef KZ_HAVE_GDCM
void BM_GdcmHeaders(benchmark::State& state) {
    const std::vector<std::string>& files = series().native;
    for (auto _ : state) {
        for (const std::string& p : files) {
            gdcm::Reader r;
            r.SetFileName(p.c_str());
            if (!r.ReadUpToTag(gdcm::Tag(0x7FE0, 0x0010))) state.SkipWithError("gdcm header failed");
            benchmark::DoNotOptimize(r.GetFile().GetDataSet().Size());
        }
    }
    state.counters["files"] = kSlices;
}

void gdcm_pixels(benchmark::State& state, const std::vector<std::string>& files) {
    for (const std::string& p : files)
        if (p.empty()) {
            state.SkipWithError("the series was not written (gdcmconv failed)");
            return;
        }
    std::vector<char> buf;
    for (auto _ : state) {
        int64_t sum = 0;
        for (const std::string& p : files) {
            gdcm::ImageReader r;
            r.SetFileName(p.c_str());
            if (!r.Read()) state.SkipWithError("gdcm read failed");
            const gdcm::Image& im = r.GetImage();
            buf.resize(im.GetBufferLength());
            if (!im.GetBuffer(buf.data())) state.SkipWithError("gdcm decode failed");
            sum += buf[static_cast<size_t>(kSize) * 512 + 512];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSlices * kSize * kSize);
}

void BM_GdcmPixelsNative(benchmark::State& state) { gdcm_pixels(state, series().native); }
void BM_GdcmPixelsLossless(benchmark::State& state) { gdcm_pixels(state, series().lossless); }
// GDCM's JPEG 2000 codec on the threads ours takes (KZ_THREADS, else the processors this process may use, as the
// decoding programs set their codec's pool): the image reader's own codec would make a pool of every online
// processor of the machine for each frame, so the frames are decoded by a codec of this benchmark's, set as ours.
void BM_GdcmPixelsJ2k(benchmark::State& state) {
    const std::vector<std::string>& files = series().j2k;
    for (const std::string& p : files)
        if (p.empty()) return state.SkipWithError("the series was not written (gdcmconv failed)");
    const int threads = kz::thread_count();
    for (auto _ : state) {
        int64_t sum = 0;
        for (const std::string& p : files) {
            gdcm::ImageReader r;
            r.SetFileName(p.c_str());
            if (!r.Read()) return state.SkipWithError("gdcm read failed");
            const gdcm::Image& im = r.GetImage();
            gdcm::JPEG2000Codec codec;
            // 0: on the calling thread alone
            codec.SetNumberOfThreadsForDecompression(threads > 1 ? threads : 0);
            codec.SetNumberOfDimensions(im.GetNumberOfDimensions());
            codec.SetDimensions(im.GetDimensions());
            codec.SetPixelFormat(im.GetPixelFormat());
            codec.SetPhotometricInterpretation(im.GetPhotometricInterpretation());
            codec.SetPlanarConfiguration(im.GetPlanarConfiguration());
            gdcm::DataElement out;
            if (!codec.Decode(im.GetDataElement(), out) || !out.GetByteValue() ||
                out.GetByteValue()->GetLength() < static_cast<uint32_t>(kSize) * kSize * 2)
                return state.SkipWithError("gdcm decode failed");
            sum += out.GetByteValue()->GetPointer()[static_cast<size_t>(kSize) * 512 + 512];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSlices * kSize * kSize);
    state.counters["codec_threads"] = threads;
    state.counters["peak_MB"] = peak_mb(RUSAGE_SELF);
}

BENCHMARK(BM_GdcmHeaders)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GdcmPixelsNative)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GdcmPixelsLossless)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GdcmPixelsJ2k)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

}  // namespace
