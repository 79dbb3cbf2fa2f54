// Scanning the record directory and hashing a 700 MB image, and opening it
// from its file (read, hash, scan, parse), beside `openssl dgst -sha256` of
// the same bytes, so the ratios can be read.
#include "archive/archive_image.h"
#include "base/sha256.h"
#include "testing/image_files.h"
#include "testing/large_backup.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

} // namespace

BENCHMARK(BM_RecordDirectory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanAndHash)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpensslDgst)->Unit(benchmark::kMillisecond)->UseRealTime();
