// Loading a 700 MB disc image from a file (from the page cache after the first
// run) and joining a backup of three CDs of that size in all.
#include "archive/archive_image.h"
#include "archive/disc_image.h"
#include "testing/image_files.h"
#include "testing/large_backup.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace tapegrove;

void BM_LoadVolume(benchmark::State& state)
{
    QTemporaryDir dir;
    // An ISO whose backup starts at sector 16, so the signature search runs too.
    const QString iso = testkit::writeImage(dir.path(), testkit::largeBackup(),
                                            {.kind = testkit::ImageKind::Iso, .leadingSectors = 16});
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const ArchiveVolume volume = ArchiveImage::loadVolume(iso);
        bytes += volume.data.size();
    }
    state.SetBytesProcessed(bytes);
}

// Reading the file into memory of its own while hashing it on a second
// thread: the part of opening that the hash paces.
void BM_ReadImage(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString iso = testkit::writeImage(dir.path(), testkit::largeBackup(), {.kind = testkit::ImageKind::Iso});
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const DiscImage::ImageBytes image = DiscImage::readImage(iso, true);
        benchmark::DoNotOptimize(image.digest);
        bytes += image.length;
    }
    state.SetBytesProcessed(bytes);
}

void BM_Join(benchmark::State& state)
{
    const QByteArray whole = testkit::largeBackup();
    const std::vector<QByteArray> discs =
        testkit::splitAcrossDiscs(whole, whole.size() / 3 / ArchiveImage::kBlockSize + 1);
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
BENCHMARK(BM_ReadImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Join)->Unit(benchmark::kMillisecond);
