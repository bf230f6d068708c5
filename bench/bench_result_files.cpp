// Reading every stored step of large solver result files (about one million elements or
// nodes) against a plain sequential read of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "futil/KZbinio.h"
#include "heap/heap.h"
#include "misc/KZmisc.h"
#include "bench_scratch.h"
#include "forms/KZforms_bdsp.h"
#include "forms/KZforms_bstr.h"
#include "forms/KZforms_prop.h"

namespace {

// Synthetic stress and displacement files of three steps are written on first use, then read back
// step by step through the form readers and, for comparison, in plain chunks. The path functions
// bstr_file() and bdsp_file() do the writing inside a static initialiser, so whichever benchmark
// asks first pays for it, before its timed loop starts. Records are assembled in a byte buffer at
// fixed offsets and written a block at a time, so those offsets must match the layout the readers
// expect. Both kinds of benchmark report throughput over the full file size, which makes their
// rates directly comparable.
constexpr int32_t kSolids = 980000;
constexpr int32_t kRubber = 20000;  // one million elements in all
constexpr int32_t kNodes = 1000000;
constexpr int kSteps = 3;

const std::string& dir() { return kz_bench::scratch_dir("kz_bench_results"); }

// the heap as the programs that read these files set it up
const bool kHeapTuned = (kz::tune_heap(), true);

// Copying the bytes avoids any alignment demand on the offset. The caller must keep at + 4 within
// the buffer, as nothing is checked here.
void put_i32(std::vector<unsigned char>& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); }
void put_f32(std::vector<unsigned char>& b, size_t at, float v) { std::memcpy(&b[at], &v, 4); }

// The project's property file: strengths for the ratios.
void write_prop(const std::string& path) {
    PRJform_prop p;
    KZforms_init_prop(&p);
    // The rubber elements are part of the solid count: 980,000 + 20,000 = 1,000,000.
    p.nsolid = kSolids + kRubber;
    p.nrubb = kRubber;
    p.nshell = p.ngap = p.ngapsh = p.ntouchgrp = p.ntrussgrp = 0;
    do_K_ALLOC(&p.rubbflag, 1, p.nsolid);
    for (auto& a : p.sodat) {
        do_K_ALLOC(&a, 4, p.nsolid);
        // The strengths cycle from 50 to 146 and are never zero; solid 97 starts again at 50.
        for (int32_t i = 0; i < p.nsolid; ++i) a[i] = 50.0f + static_cast<float>(i % 97);
    }
    do_K_ALLOC(&p.soyieldfunc, 4, p.nsolid);
    for (auto& a : p.sooptparam) do_K_ALLOC(&a, 4, p.nsolid);
    PRJform_proplimit lim;
    // Zeroing first gives a defined value to any field the init call leaves alone.
    std::memset(&lim, 0, sizeof(lim));
    KZforms_init_proplimit(&lim);
    KZforms_write_prop(path.c_str(), &p, &lim);
    KZforms_free_prop(&p);
}

const std::string& bstr_file() {
    static const std::string path = [] {
        const std::string f = dir() + "/model.Bstr";
        // The property file is placed beside the stress file under the same base name.
        write_prop(dir() + "/model.prop");
        kz::AtomicFile out(f);
        kz::BinWriter w(out.handle());
        kz::write_magic(w, "BST8.0");
        for (int k = 0; k < 9; ++k) w.i32(1);
        std::vector<unsigned char> buf;
        for (int s = 0; s < kSteps; ++s) {
            const int32_t h[6] = {s, s, 0, kSolids, kRubber, 0};
            w.i32s(h, 6);
            // A solid record takes 92 bytes: two integers (8) and 21 floats (84). One step of
            // solids is therefore 90,160,000 bytes.
            buf.assign(92ull * kSolids, 0);
            for (int32_t e = 0; e < kSolids; ++e) {
                const size_t at = 92ull * e;
                put_i32(buf, at, e + 1);
                put_i32(buf, at + 4, e % 4);
                for (int k = 0; k < 21; ++k) put_f32(buf, at + 8 + 4 * k, static_cast<float>((e + k + s) % 1000));
            }
            w.bytes(buf.data(), buf.size());
            // A rubber record takes 68 bytes: one integer and 16 floats. The element numbers start
            // again at 1 in this block.
            buf.assign(68ull * kRubber, 0);
            for (int32_t e = 0; e < kRubber; ++e) {
                put_i32(buf, 68ull * e, e + 1);
                for (int k = 0; k < 16; ++k) put_f32(buf, 68ull * e + 4 + 4 * k, static_cast<float>(k));
            }
            w.bytes(buf.data(), buf.size());
        }
        // The commit is attempted only if every write succeeded, because the left side of the
        // condition is evaluated first.
        if (!w.ok() || !out.commit()) std::fprintf(stderr, "cannot write %s\n", f.c_str());
        return f;
    }();
    return path;
}

const std::string& bdsp_file() {
    static const std::string path = [] {
        const std::string f = dir() + "/model.Bdsp";
        kz::AtomicFile out(f);
        kz::BinWriter w(out.handle());
        kz::write_magic(w, "BDS8.0");
        const int32_t flags[5] = {1, 0, 0, 0, 0};
        w.i32s(flags, 5);
        // The buffer needs no clearing between steps, since the number and three floats overwrite
        // all 16 bytes of every record.
        std::vector<unsigned char> buf(16ull * kNodes);
        for (int s = 0; s < kSteps; ++s) {
            const int32_t h[7] = {s, s, kNodes, 0, 0, 0, 0};
            w.i32s(h, 7);
            for (int32_t n = 0; n < kNodes; ++n) {
                // Nodes are stored in descending order, from 1,000,000 down to 1, so a record's
                // position in the file is not its node number.
                put_i32(buf, 16ull * n, kNodes - n);
                for (int k = 0; k < 3; ++k) put_f32(buf, 16ull * n + 4 + 4 * k, 0.001f * static_cast<float>(n + k));
            }
            w.bytes(buf.data(), buf.size());
        }
        if (!w.ok() || !out.commit()) std::fprintf(stderr, "cannot write %s\n", f.c_str());
        return f;
    }();
    return path;
}

// Opening and closing the file are inside the timing. One byte of each chunk goes into a sum that
// is kept alive, so that the data read is put to use.
void plain_read(benchmark::State& state, const std::string& path) {
    std::vector<unsigned char> buf(1 << 20);
    const int64_t size = kz::file_size64(path);
    for (auto _ : state) {
        std::FILE* fp = std::fopen(path.c_str(), "rb");
        uint64_t sum = 0;
        size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), fp)) > 0) sum += buf[n - 1];
        std::fclose(fp);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void BM_StressEveryStep(benchmark::State& state) {
    const std::string& path = bstr_file();
    for (auto _ : state) {
        int32_t n = 0;
        KZforms_search_bstr(path.c_str(), &n);
        // The step count comes from the file itself, and each step is read by a separate call that
        // is given the path again.
        for (int32_t s = 0; s < n; ++s) {
            PRJform_bstr rec;
            PRJform_bstropt opt;
            if (KZforms_read_step_bstr(path.c_str(), s, &rec, &opt) != 1) state.SkipWithError("read failed");
            benchmark::DoNotOptimize(rec.so_ssr1);
            // Each record is released before the next is read, so only one step is held at a time.
            // The release is part of the measured time.
            KZforms_free_bstr(&rec);
            KZforms_free_bstropt(&opt);
        }
    }
    state.SetBytesProcessed(state.iterations() * kz::file_size64(path));
    state.counters["elements"] = kSolids + kRubber;
    state.counters["steps"] = kSteps;
}

void BM_StressPlainSequentialRead(benchmark::State& state) { plain_read(state, bstr_file()); }

void BM_DisplacementEveryStep(benchmark::State& state) {
    const std::string& path = bdsp_file();
    for (auto _ : state) {
        int32_t n = 0;
        KZforms_search_bdsp(path.c_str(), &n);
        for (int32_t s = 0; s < n; ++s) {
            PRJform_bdsp rec;
            // There is no optional part to release here, unlike in the stress reader.
            if (KZforms_read_step_bdsp(path.c_str(), s, &rec) != 1) state.SkipWithError("read failed");
            benchmark::DoNotOptimize(rec.disp);
            KZforms_free_bdsp(&rec);
        }
    }
    state.SetBytesProcessed(state.iterations() * kz::file_size64(path));
    state.counters["nodes"] = kNodes;
}

void BM_DisplacementPlainSequentialRead(benchmark::State& state) { plain_read(state, bdsp_file()); }

}  // namespace

BENCHMARK(BM_StressEveryStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StressPlainSequentialRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisplacementEveryStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisplacementPlainSequentialRead)->Unit(benchmark::kMillisecond);
