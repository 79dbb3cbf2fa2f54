// Scanning the record directory and hashing a 700 MB image, beside
// `openssl dgst -sha256` of the same bytes, so the ratio can be read.
#include "archive/archive_image.h"
#include "base/sha256.h"
#include "testing/backup_builder.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace tapegrove;

// About 700 MB: a song header, event lists and takes of 20 MB each, filled
// with varied bytes so hashing cannot shortcut anything.
const QByteArray& image()
{
    static const QByteArray bytes = [] {
        QByteArray take(20 * 1024 * 1024, Qt::Uninitialized);
        std::uint32_t x = 12345;
        for (char& c : take) {
            x = x * 1664525u + 1013904223u;
            c = static_cast<char>(x >> 24);
        }
        testing::BackupBuilder builder;
        builder.record("SONG", QByteArray(512, '\1')).record("EVENTLST", QByteArray(65536, '\2'));
        for (int i = 0; builder.size() < 700'000'000; ++i)
            builder.record(QStringLiteral("TAKE%1").arg(i, 4, 16, QLatin1Char('0')).toUpper(), take);
        return builder.bytes();
    }();
    return bytes;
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
BENCHMARK(BM_OpensslDgst)->Unit(benchmark::kMillisecond)->UseRealTime();
