#include "testing/damaged_backups.h"

#include "archive/archive_image.h"
#include "testing/backup_builder.h"
#include "testing/record_builders.h"

#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tapegrove::testkit {

ThreeSongBackup threeSongBackup()
{
    BackupBuilder builder;
    const char* names[] = {"UM", "DOIS", "TRES"};
    for (int s = 0; s < 3; ++s) {
        MixerRecord mixer;
        mixer.links[0] = 1;
        mixer.links[1] = 1;
        mixer.current[0] = static_cast<std::uint8_t>(s);
        const int take = s + 1;
        builder.record("SYSTEM", SystemRecord{{TempoEntry{}}}.bytes())
            .record("SONG", SongRecord{QString::fromLatin1(names[s]), 1, 5}.bytes())
            .record("EVENTLST", EventListRecord{{{1, 1, 0, 100, 0, static_cast<std::uint16_t>(take)}}}.bytes())
            .record("MIXER", mixer.bytes())
            .record(takeName(take), takePayload(1, 'a'));
    }
    ThreeSongBackup backup;
    backup.bytes = builder.bytes();
    backup.songs.resize(3);
    int song = -1;
    for (const ArchiveRecord& record : ArchiveImage::recordHeaders(backup.bytes)) {
        if (record.name == QLatin1String("SYSTEM"))
            ++song;
        backup.songs.at(static_cast<std::size_t>(song))[record.name] = record;
    }
    return backup;
}

std::int64_t zeroSector(QByteArray& bytes, std::int64_t offset)
{
    const std::int64_t sector = offset / ArchiveImage::kSectorSize;
    bytes.replace(sector * ArchiveImage::kSectorSize, ArchiveImage::kSectorSize,
                  QByteArray(ArchiveImage::kSectorSize, '\0'));
    return sector;
}

QByteArray overlappingSongClaims(std::int64_t size)
{
    constexpr std::int64_t page = ArchiveImage::kBlockSize;
    const std::int64_t pages = size / page;
    // Each song takes four pages: SONG header and contents, EVENTLST header and contents.
    const std::int64_t songs = (pages - 4) / 4;
    const std::int64_t end = (4 + songs * 4) * page;
    BackupBuilder builder;
    // The size from the next record's contents to the end of the image.
    const auto rest = [&] {
        return static_cast<std::uint32_t>(end - (builder.size() + page - 1) / page * page - page);
    };
    builder.record("SYSTEM", SystemRecord{{TempoEntry{}}}.bytes());
    builder.record("COMMENT", commentPayload(QStringLiteral("comentario")), rest());
    for (std::int64_t s = 0; s < songs; ++s) {
        builder.record("SONG", SongRecord{QStringLiteral("S") + QString::number(s)}.bytes(), rest());
        builder.record("EVENTLST", EventListRecord{}.bytes());
    }
    builder.pad(page);
    return builder.bytes();
}

namespace {

std::int64_t residentBytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return std::int64_t{resident} * ::sysconf(_SC_PAGESIZE);
}

std::int64_t virtualBytes()
{
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return std::int64_t{pages} * ::sysconf(_SC_PAGESIZE);
}

} // namespace

QString underMemoryLimit(std::int64_t limit, const std::function<QString()>& work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return QStringLiteral("<died>");
    const pid_t child = ::fork();
    if (child < 0)
        return QStringLiteral("<died>");
    if (child == 0) {
        ::close(channel[0]);
        const rlim_t cap = static_cast<rlim_t>(virtualBytes() + limit);
        const rlimit bound{cap, cap};
        ::setrlimit(RLIMIT_AS, &bound);
        // No handler: an exception escaping `work` ends the child like the program.
        const QByteArray text = work().toUtf8();
        (void)!::write(channel[1], text.constData(), static_cast<std::size_t>(text.size()));
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, got);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("<died>");
    return QString::fromUtf8(text);
}

std::int64_t peakMemoryGrowth(const std::function<void()>& work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        ::close(channel[0]);
        const std::int64_t before = residentBytes();
        std::int64_t growth = -1;
        try {
            work();
            rusage usage{};
            ::getrusage(RUSAGE_SELF, &usage);
            growth = std::int64_t{usage.ru_maxrss} * 1024 - before;
        } catch (...) {
        }
        (void)!::write(channel[1], &growth, sizeof growth);
        ::_exit(0);
    }
    ::close(channel[1]);
    std::int64_t growth = -1;
    if (::read(channel[0], &growth, sizeof growth) != static_cast<ssize_t>(sizeof growth))
        growth = -1;
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return growth;
}

} // namespace tapegrove::testkit
