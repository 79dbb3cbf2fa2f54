// Loading a 700 MB disc image from a file (from the page cache after the first
// run) and joining a backup of three CDs of that size in all.
#include "archive/archive_image.h"
#include "testing/backup_builder.h"
#include "testing/image_files.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace tapegrove;

// About 700 MB of takes of 20 MB, with varied bytes.
QByteArray backup()
{
    QByteArray take(20 * 1024 * 1024, Qt::Uninitialized);
    std::uint32_t x = 12345;
    for (char& c : take) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    testing::BackupBuilder builder;
    builder.disc(0x1680, 0, 3).record("SONG", QByteArray(512, '\1'));
    for (int i = 0; builder.size() < 700'000'000; ++i)
        builder.record(QStringLiteral("TAKE%1").arg(i, 4, 16, QLatin1Char('0')).toUpper(), take);
    return builder.bytes();
}

void BM_LoadVolume(benchmark::State& state)
{
    QTemporaryDir dir;
    // An ISO whose backup starts at sector 16, so the signature search runs too.
    const QString iso = testing::writeImage(dir.path(), backup(), {.kind = testing::ImageKind::Iso, .leadingSectors = 16});
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const ArchiveVolume volume = ArchiveImage::loadVolume(iso);
        bytes += volume.data.size();
    }
    state.SetBytesProcessed(bytes);
}

void BM_Join(benchmark::State& state)
{
    const QByteArray whole = backup();
    const std::vector<QByteArray> discs = testing::splitAcrossDiscs(whole, whole.size() / 3 / ArchiveImage::kBlockSize + 1);
    std::vector<ArchiveVolume> volumes;
    for (const QByteArray& disc : discs)
        volumes.push_back(ArchiveVolume{QStringLiteral("/d/CD.ibq"), disc, {}, true, {QStringLiteral("/d/CD.ibq")}});
    std::int64_t bytes = 0;
    for (auto _ : state) {
        std::vector<ArchiveVolume> copies = volumes; // shares the bytes; the join copies them once
        const ArchiveVolume joined = ArchiveImage::join(std::move(copies));
        bytes += joined.data.size();
    }
    state.SetBytesProcessed(bytes);
}

} // namespace

BENCHMARK(BM_LoadVolume)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Join)->Unit(benchmark::kMillisecond);
