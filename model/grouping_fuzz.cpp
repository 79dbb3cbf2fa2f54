// Groups songs whose take names, take sizes and event positions come from the
// input (hostile values included), then reads the input as a "grupos.json" for
// that song: the stores and the grouping must neither overflow nor crash, and
// the automatic grouping must hold every V-Track exactly once.
#include "model/group_colors.h"
#include "model/group_store.h"
#include "model/grouping.h"
#include "testing/fuzz_input.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <set>

namespace {

tapegrove::MusicProject songFrom(tapegrove::testkit::FuzzInput& input)
{
    tapegrove::MusicProject project;
    project.id = QStringLiteral("fuzz-0");
    const int tracks = input.byte() % 8;
    std::set<QString> ids;
    for (int t = 0; t < tracks; ++t) {
        tapegrove::AudioTrack track{1 + input.byte() % 16, 1 + input.byte() % 16, {}, std::nullopt};
        if (!ids.insert(track.id()).second)
            continue;
        const int events = 1 + input.byte() % 4;
        for (int e = 0; e < events; ++e) {
            // Names like "TAKE-8000000000000000" and extreme positions reach the edges.
            const QString take = QStringLiteral("TAKE") + QString::fromLatin1(input.bytes(input.byte() % 20));
            const auto start = static_cast<std::int64_t>(std::uint64_t{input.u32()} << (input.byte() % 33));
            // Negated as unsigned: the shifted value may be 2^63, whose signed negation overflows.
            const auto offset = static_cast<std::int64_t>(0 - (std::uint64_t{input.u32()} << (input.byte() % 33)));
            track.events.push_back({start, start + 1, offset, take});
            project.takes.emplace(take, tapegrove::ArchiveRecord{take, 0, 32768, std::int64_t{input.u32()} << 16});
        }
        project.tracks.push_back(track);
    }
    return project;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    static const bool pointed = qputenv("XDG_DATA_HOME", QFile::encodeName(folder.path()));
    (void)pointed;

    tapegrove::testkit::FuzzInput input(data, size);
    const tapegrove::MusicProject project = songFrom(input);

    const std::vector<tapegrove::TrackGroup> groups = tapegrove::Grouping::automatic(project);
    QStringList members;
    for (const tapegrove::TrackGroup& group : groups) {
        members += group.trackIDs;
        tapegrove::Grouping::displayName(group, project);
        tapegrove::groupColor(group.colorIndex);
    }
    if (members.size() != static_cast<qsizetype>(project.tracks.size()))
        __builtin_trap();

    QFile file(tapegrove::GroupStore::file());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(input.bytes(size));
    file.close();
    if (const std::optional<std::vector<tapegrove::TrackGroup>> stored = tapegrove::GroupStore::load(project)) {
        for (const tapegrove::TrackGroup& group : *stored) {
            tapegrove::Grouping::describe(group, project);
            tapegrove::groupColor(group.colorIndex);
        }
        tapegrove::Grouping::nextColorIndex(*stored);
    }
    return 0;
}
