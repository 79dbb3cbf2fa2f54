// Scanning the record directory and hashing a 700 MB image, and opening it
// from its file (read, hash, scan, parse), beside `openssl dgst -sha256` of
// the same bytes, so the ratios can be read; BM_OpenVersusOpenssl runs the
// two in turn and reports the ratio itself.
#include "archive/archive_image.h"
#include "base/sha256.h"
#include "bench/bench_process.h"
#include "testing/image_files.h"
#include "testing/large_backup.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace tapegrove;

const QByteArray& image()
{
    return testkit::largeBackup();
}

void BM_RecordDirectory(benchmark::State& state)
{
    const QByteArray& data = image();
    for (auto _ : state)
        benchmark::DoNotOptimize(ArchiveImage::recordHeaders(data));
    state.SetBytesProcessed(state.iterations() * data.size());
}

void BM_Sha256(benchmark::State& state)
{
    const QByteArray& data = image();
    for (auto _ : state)
        benchmark::DoNotOptimize(hexDigest(Sha256::of(data)));
    state.SetBytesProcessed(state.iterations() * data.size());
}

void BM_ScanAndHash(benchmark::State& state)
{
    const QByteArray& data = image();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ArchiveImage::recordHeaders(data));
        benchmark::DoNotOptimize(hexDigest(Sha256::of(data)));
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}

// What opening an image costs: the file read into memory, hashed, scanned and
// its song parsed (from the page cache after the first run).
void BM_Open(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString iso = testkit::writeImage(dir.path(), image(), {.kind = testkit::ImageKind::Iso});
    for (auto _ : state)
        benchmark::DoNotOptimize(ArchiveImage::open(iso));
    state.SetBytesProcessed(state.iterations() * image().size());
}

// The reference: the openssl program hashing the same bytes from a file
// (read from the page cache after the first run).
void BM_OpensslDgst(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("image.bin"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(image()) != image().size()) {
        state.SkipWithError("cannot write the image");
        return;
    }
    file.close();
    const std::string command = "openssl dgst -sha256 '" + path.toStdString() + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("openssl failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * image().size());
}

// Opening an image from its file and `openssl dgst -sha256` of the same file,
// in turn in every iteration, so that both meet the same load on a shared
// machine. The time is the opening's (the image is released outside it);
// `vs_openssl` is the ratio of the two totals, `openssl_ms` the reference's
// mean, `peak_MB` the most the opening added to resident memory and
// `image_MB` the image's size.
void BM_OpenVersusOpenssl(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString iso = testkit::writeImage(dir.path(), image(), {.kind = testkit::ImageKind::Iso});
    const std::string command = "openssl dgst -sha256 '" + iso.toStdString() + "' > /dev/null";
    if (std::system(command.c_str()) != 0) { // also brings the file into the page cache
        state.SkipWithError("openssl failed");
        return;
    }
    double opensslSeconds = 0;
    double openSeconds = 0;
    double peakGrowth = 0;
    for (auto _ : state) {
        const double t0 = bench::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("openssl failed");
            return;
        }
        const double before = static_cast<double>(bench::statusKilobytes("VmRSS:")) * 1024;
        bench::resetPeak();
        const double t1 = bench::now();
        ImageRef opened = ArchiveImage::open(iso);
        const double t2 = bench::now();
        peakGrowth = std::max(peakGrowth, static_cast<double>(bench::statusKilobytes("VmHWM:")) * 1024 - before);
        benchmark::DoNotOptimize(opened);
        opened.reset();
        const double openTime = t2 - t1;
        state.SetIterationTime(openTime);
        openSeconds += openTime;
        opensslSeconds += t1 - t0;
    }
    state.counters["vs_openssl"] = openSeconds / opensslSeconds;
    state.counters["openssl_ms"] = opensslSeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["peak_MB"] = peakGrowth / 1e6;
    state.counters["image_MB"] = static_cast<double>(image().size()) / 1e6;
    state.SetBytesProcessed(state.iterations() * image().size());
}

} // namespace

BENCHMARK(BM_RecordDirectory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanAndHash)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpensslDgst)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenVersusOpenssl)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
