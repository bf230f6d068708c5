// Image functions on a CT-sized volume (512 x 512 x 200), each beside OpenCV's nearest
// equivalent in the same run. OpenCV runs on the thread setting (KZ_THREADS), the same as ours may use.
#include "imgs/KZimgs.h"
#include "threads/threads.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// One timed iteration of each benchmark covers all 200 slices, so the reported milliseconds are
// for a whole volume, not a slice.
constexpr int kNx = 512, kNy = 512, kNz = 200;
// 262144 pixels. The 64-bit type carries into offsets such as z * kPlane and into the voxel total
// of 52428800.
constexpr int64_t kPlane = int64_t{kNx} * kNy;
const KimgDims kSlice{kNx, kNy, 1};

// A leg-like phantom: air outside an ellipse of soft tissue holding two rings of cortical bone
// with spongy bone inside, and a little noise, changing slowly along z.
struct Volume {
    std::vector<int16_t> ct;
    std::vector<float> fl;
    std::vector<unsigned char> mask;  // bone = 1
    // The three arrays share one layout, x fastest and then y and z, so slice z starts at z *
    // kPlane in each.
    Volume() : ct(kPlane * kNz), fl(kPlane * kNz), mask(kPlane * kNz) {
        // The fixed seed gives every run of the same build the same volume, which keeps timings
        // and bytes_per_pixel comparable.
        std::mt19937 rng(1);
        std::normal_distribution<float> noise(0.0f, 12.0f);
        for (int z = 0; z < kNz; ++z) {
            // At z = 0 the radii are 60 and 45. Their sum stays at or below 125 while the centres
            // lie about 130 apart, so the two bones don't meet and a pixel belongs to at most one
            // of them.
            const double r1 = 60 + 20 * std::sin(z * 0.02), r2 = 35 + 10 * std::cos(z * 0.03);
            for (int y = 0; y < kNy; ++y)
                for (int x = 0; x < kNx; ++x) {
                    const double ex = (x - 256) / 200.0, ey = (y - 256) / 150.0;
                    double v = -1000;
                    bool bone = false;
                    if (ex * ex + ey * ey < 1) {
                        v = 40;
                        for (auto [cx, cy, r] : {std::tuple{200.0, 256.0, r1}, std::tuple{330.0, 250.0, r2}}) {
                            const double d = std::hypot(x - cx, y - cy);
                            // The outer 8 pixels are cortex: with r = 60, d = 51 gives 300 and d =
                            // 55 gives 1500. Both set bone, so the mask holds filled discs rather
                            // than rings.
                            if (d < r - 8) v = 300, bone = true;
                            else if (d < r) v = 1500, bone = true;
                        }
                    }
                    const int64_t i = x + kNx * (y + int64_t{kNy} * z);
                    ct[i] = static_cast<int16_t>(v + noise(rng));
                    // Copied from the truncated int16 value, so the float volume holds the same
                    // whole numbers as ct.
                    fl[i] = ct[i];
                    mask[i] = bone ? 1 : 0;
                }
        }
    }
};

// Every benchmark starts here: OpenCV is set to the thread setting (KZ_THREADS, as ours) before any of its runs,
// not only after the first.
const Volume& vol() {
    cv::setNumThreads(kz::thread_count());
    // Built once, on the first call. Benchmarks call vol() before their timed loop, which keeps
    // the construction out of the figures.
    static const Volume v;
    return v;
}

void set_counters(benchmark::State& st) {
    // Items are voxels, so the reported rate is voxels per second.
    st.SetItemsProcessed(st.iterations() * kPlane * kNz);
    cv::setNumThreads(kz::thread_count());
}

void BM_Compress(benchmark::State& st) {
    const auto& v = vol();
    // The call takes no buffer size, so the capacity is settled here: 3 bytes per pixel, against 2
    // in the raw int16 slice.
    std::vector<unsigned char> out(3 * kPlane);
    int64_t total = 0;
    for (auto _ : st) {
        // Reset for each pass, so the counter below describes one volume however many iterations
        // run.
        total = 0;
        for (int z = 0; z < kNz; ++z) {
            int32_t len = 0;
            KZimgs_image_compress(kSlice, 1, v.ct.data() + z * kPlane, out.data(), &len);
            total += len;
        }
        benchmark::DoNotOptimize(out.data());
    }
    st.counters["bytes_per_pixel"] = static_cast<double>(total) / (kPlane * kNz);
    set_counters(st);
}

// The slices are coded before the loop, so only decoding is timed.
void BM_Uncompress(benchmark::State& st) {
    const auto& v = vol();
    std::vector<std::vector<unsigned char>> coded(kNz);
    for (int z = 0; z < kNz; ++z) {
        coded[z].resize(3 * kPlane);
        int32_t len = 0;
        KZimgs_image_compress(kSlice, 1, v.ct.data() + z * kPlane, coded[z].data(), &len);
        // Cut to the coded length, because size() is what the decoder receives as its input
        // length.
        coded[z].resize(len);
    }
    std::vector<int16_t> out(kPlane);
    for (auto _ : st) {
        for (int z = 0; z < kNz; ++z)
            KZimgs_image_uncompress(kSlice, 1, coded[z].data(), static_cast<int64_t>(coded[z].size()), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    set_counters(st);
}

// Filling the outside of the bone (the region around pixel (0, 0)) of every slice; the slice is
// copied before each fill on both sides.
void BM_FloodFill(benchmark::State& st) {
    const auto& v = vol();
    std::vector<unsigned char> s(kPlane);
    // Must differ from the mask's 0 and 1, so that filled pixels can be told from both background
    // and bone.
    const unsigned char nv = 2;
    for (auto _ : st) {
        for (int z = 0; z < kNz; ++z) {
            // The fill works in place. Without a fresh copy, the next slice's fill would start
            // from pixels that are already 2.
            std::memcpy(s.data(), v.mask.data() + z * kPlane, kPlane);
            int count = 0;
            KZimgs_paint_image_count(kSlice, 0, 0, &nv, s.data(), &count);
            benchmark::DoNotOptimize(count);
        }
    }
    set_counters(st);
}

void BM_FloodFill_OpenCV(benchmark::State& st) {
    const auto& v = vol();
    cv::Mat s(kNy, kNx, CV_8UC1);
    for (auto _ : st) {
        for (int z = 0; z < kNz; ++z) {
            std::memcpy(s.data, v.mask.data() + z * kPlane, kPlane);
            // Zero tolerances let only pixels of equal value join, and 4 restricts growth to edge
            // neighbours, so the fill stops at the bone.
            const int count = cv::floodFill(s, cv::Point(0, 0), cv::Scalar(2), nullptr, cv::Scalar(0), cv::Scalar(0), 4);
            benchmark::DoNotOptimize(count);
        }
    }
    set_counters(st);
}

void BM_DistanceMap(benchmark::State& st) {
    const auto& v = vol();
    std::vector<int32_t> d(kPlane);
    for (auto _ : st) {
        for (int z = 0; z < kNz; ++z) {
            int used = 0;
            KZimgs_morph_length_image(kSlice, v.mask.data() + z * kPlane, 0, static_cast<int>(st.range(0)), d.data(),
                                      &used);
        }
        benchmark::DoNotOptimize(d.data());
    }
    set_counters(st);
}

void BM_DistanceMap_OpenCV(benchmark::State& st) {
    const auto& v = vol();
    cv::Mat d;
    for (auto _ : st) {
        for (int z = 0; z < kNz; ++z) {
            // A header over the volume's own memory, without a copy. The constructor wants a
            // non-const pointer, but the transform only reads its source.
            const cv::Mat m(kNy, kNx, CV_8UC1, const_cast<unsigned char*>(v.mask.data() + z * kPlane));
            // Gives each nonzero pixel its city-block distance to the nearest zero pixel, that is,
            // depth inside the bone. d is allocated by the first call and reused afterwards.
            cv::distanceTransform(m, d, cv::DIST_L1, 3, CV_32F);
        }
        benchmark::DoNotOptimize(d.data);
    }
    set_counters(st);
}

void BM_Median(benchmark::State& st) {
    const auto& v = vol();
    std::vector<float> d(kPlane);
    for (auto _ : st) {
        for (int z = 0; z < kNz; ++z) KZimgs_image_smooth_median(kSlice, v.fl.data() + z * kPlane, d.data());
        benchmark::DoNotOptimize(d.data());
    }
    set_counters(st);
}

void BM_Median_OpenCV(benchmark::State& st) {
    const auto& v = vol();
    cv::Mat d;
    for (auto _ : st) {
        for (int z = 0; z < kNz; ++z) {
            const cv::Mat s(kNy, kNx, CV_32FC1, const_cast<float*>(v.fl.data() + z * kPlane));
            // The 3 is the window width; OpenCV accepts only 3 or 5 for float images.
            cv::medianBlur(s, d, 3);
        }
        benchmark::DoNotOptimize(d.data);
    }
    set_counters(st);
}

// Gaussian types 1 and 3 (3 x 3 and 7 x 7 windows).
void BM_Gauss(benchmark::State& st) {
    const auto& v = vol();
    std::vector<float> d(kPlane);
    for (auto _ : st) {
        for (int z = 0; z < kNz; ++z)
            KZimgs_image_smooth_gauss(kSlice, static_cast<int>(st.range(0)), v.fl.data() + z * kPlane, d.data());
        benchmark::DoNotOptimize(d.data());
    }
    set_counters(st);
}

void BM_Gauss_OpenCV(benchmark::State& st) {
    const auto& v = vol();
    const int type = static_cast<int>(st.range(0));
    // Type 1 gives a width of 3 and type 3 gives 7.
    const int k = 2 * type + 1;
    // For type 1, 2 * sigma^2 is 1, so a direct neighbour weighs exp(-1), about 0.37 of the
    // centre. Any other type gets 2.8.
    const double sigma = type == 1 ? std::sqrt(0.5) : 2.8;
    cv::Mat d;
    for (auto _ : st) {
        for (int z = 0; z < kNz; ++z) {
            const cv::Mat s(kNy, kNx, CV_32FC1, const_cast<float*>(v.fl.data() + z * kPlane));
            cv::GaussianBlur(s, d, cv::Size(k, k), sigma, sigma, cv::BORDER_REPLICATE);
        }
        benchmark::DoNotOptimize(d.data);
    }
    set_counters(st);
}

}  // namespace

BENCHMARK(BM_Compress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Uncompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloodFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloodFill_OpenCV)->Unit(benchmark::kMillisecond);
// Each Arg is a separate run whose value reaches the distance call through st.range(0). The OpenCV
// case takes no argument, so both runs compare with its single row.
BENCHMARK(BM_DistanceMap)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistanceMap_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Median)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Median_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gauss)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);
// Keep these arguments equal to those of BM_Gauss, so that each row has its counterpart.
BENCHMARK(BM_Gauss_OpenCV)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);
