#include "exporters/aaf/aaf_exporter.h"

#include "base/exclusive_file.h"
#include "exporters/aaf/aaf_schema.h"
#include "exporters/aaf/file_ops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <limits>
#include <utility>

namespace tapegrove::AAFExporter {

namespace {

using Entries = std::vector<std::pair<QString, AAFWave>>;

constexpr int attemptsPerName = 1000;

// The path with symbolic links resolved; for a path that does not exist yet,
// its folder resolved and its name kept.
QString resolved(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    const QString folder = info.absoluteDir().canonicalPath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : QDir(folder).filePath(info.fileName());
}

bool validTrack(const AAFTrack& track, const QString& destination)
{
    if (track.channels != 1 && track.channels != 2)
        return false;
    if (track.frames < 0 || track.offset < 0)
        return false;
    if (track.frames > std::numeric_limits<std::int64_t>::max() - track.offset)
        return false;
    if (track.source.isRelative() || !track.source.isLocalFile())
        return false;
    const QString path = track.source.toLocalFile();
    return path.startsWith(QLatin1Char('/')) && resolved(path) != destination;
}

// Copies `source` to `target` through a hidden temporary beside it; false when
// `target` is taken by then.
bool copyNoReplace(const QString& source, const QString& target)
{
    const AAFFiles::TemporaryFolder folder(QFileInfo(target).absolutePath());
    AAFFiles::NewFile out(folder.filePath(QFileInfo(target).fileName()));
    out.copyFrom(source);
    out.close();
    return AAFFiles::moveNoReplace(out.path(), target);
}

// Removes the files of a call that did not finish.
class CreatedFiles {
public:
    ~CreatedFiles()
    {
        if (m_keep)
            return;
        for (const QString& path : m_files)
            AAFFiles::removeQuietly(path);
    }
    std::vector<QString>& list() { return m_files; }
    void keep() { m_keep = true; }

private:
    std::vector<QString> m_files;
    bool m_keep = false;
};

} // namespace

QString safeFileStem(const QString& text)
{
    const QString nfc = text.normalized(QString::NormalizationForm_C);
    QString result;
    qsizetype bytes = 0;
    for (const uint code : nfc.toUcs4()) {
        const auto scalar = static_cast<char32_t>(code);
        const QChar::Category category = QChar::category(scalar);
        const bool allowed = (category >= QChar::Mark_NonSpacing && category <= QChar::Number_Other)
                             || (category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other)
                             || scalar == U' ' || scalar == U'-' || scalar == U'_' || scalar == U'.';
        const QString added = allowed ? QString::fromUcs4(&scalar, 1) : QStringLiteral("-");
        const qsizetype addedBytes = added.toUtf8().size();
        if (bytes + addedBytes > 180)
            break;
        result += added;
        bytes += addedBytes;
    }
    qsizetype first = 0;
    qsizetype last = result.size();
    const auto trimmed = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('.'); };
    while (first < last && trimmed(result[first]))
        ++first;
    while (last > first && trimmed(result[last - 1]))
        --last;
    result = result.mid(first, last - first);
    return result.isEmpty() ? QStringLiteral("Audio") : result;
}

std::vector<QString> linkedDestinations(const QString& folder, const QString& stem, const QStringList& suffixes,
                                        const QString& avoiding)
{
    if (suffixes.isEmpty())
        return {};
    // Names are compared case-insensitively, so the folder also works on disks
    // that do not tell case apart.
    QSet<QString> taken;
    for (const QString& name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        taken.insert(name.toCaseFolded());
    for (std::int64_t n = 1;; ++n) {
        const QString base = n == 1 ? stem : stem + QLatin1Char(' ') + QString::number(n);
        std::vector<QString> candidates;
        bool free = true;
        for (const QString& suffix : suffixes) {
            const QString name = base + suffix + QStringLiteral(".wav");
            const QString path = QDir(folder).filePath(name);
            if (taken.contains(name.toCaseFolded()) || pathExists(path) || resolved(path) == avoiding)
                free = false;
            candidates.push_back(path);
        }
        if (free)
            return candidates;
    }
}

void write(const QString& title, const std::vector<AAFTrack>& tracks, std::int64_t sampleRate, const QUrl& to,
           bool embedAudio, const AAFCancelCheck& cancelled, const AAFIdentity& identity)
{
    if (sampleRate < 1 || sampleRate > std::numeric_limits<std::int32_t>::max() || to.isRelative() || !to.isLocalFile()
        || !to.toLocalFile().startsWith(QLatin1Char('/')))
        throw AAFError::invalidSession();
    const auto rate = static_cast<std::int32_t>(sampleRate);
    const QString toPath = to.toLocalFile();

    AAFCompoundFile file;
    AAFGraph graph(file, rate, identity);
    AAFSchema::install(file, graph.header());
    graph.writeHeader();

    std::vector<QByteArray> mobIDs{graph.mobID()};
    std::vector<QByteArray> essenceIDs;
    std::vector<AAFSlot> compositionSlots;
    QHash<QString, Entries> linkedSources;
    CreatedFiles created;

    const QString audioFolder = QFileInfo(toPath).absoluteDir().filePath(QStringLiteral("Audio Files"));
    if (!embedAudio && !tracks.empty() && !QDir().mkpath(audioFolder))
        throw ArchiveError(QStringLiteral("Falha ao criar ") + audioFolder + QLatin1Char('.'));
    const QString destination = resolved(toPath);

    for (const AAFTrack& track : tracks) {
        if (cancelled && cancelled())
            throw CancellationError();
        if (!validTrack(track, destination))
            throw AAFError::invalidTrack(track.name);
        const AAFWave wave = AAFWave::read(track, rate);
        const QString sourcePath = track.source.toLocalFile();

        Entries entries;
        if (embedAudio) {
            entries.assign(static_cast<std::size_t>(track.channels), {sourcePath, wave});
        } else if (const auto cached = linkedSources.constFind(track.source.toString());
                   cached != linkedSources.constEnd()) {
            entries = *cached;
        } else {
            const QString stem = safeFileStem(QFileInfo(sourcePath).completeBaseName());
            for (int attempt = 0; entries.empty(); ++attempt) {
                if (attempt == attemptsPerName)
                    throw ArchiveError(QStringLiteral("Falha ao criar ") + audioFolder + QLatin1Char('.'));
                if (track.channels == 2) {
                    const auto targets = linkedDestinations(audioFolder, stem,
                                                            {QStringLiteral(".L"), QStringLiteral(".R")}, destination);
                    try {
                        entries = wave.split(sourcePath, rate, targets, created.list(), cancelled);
                    } catch (const AAFNameTaken&) {
                        // Taken since it was chosen; the next free name is tried.
                    }
                } else {
                    const auto targets = linkedDestinations(audioFolder, stem, {QString()}, destination);
                    if (copyNoReplace(resolved(sourcePath), targets.front())) {
                        created.list().push_back(targets.front());
                        entries = {{targets.front(), wave}};
                    }
                }
            }
            linkedSources.insert(track.source.toString(), entries);
        }

        for (std::size_t j = 0; j < entries.size(); ++j) {
            const auto& [entryPath, entryWave] = entries[j];
            const QString name =
                entries.size() == 1 ? track.name : track.name + (j == 0 ? QStringLiteral(" L") : QStringLiteral(" R"));
            const QByteArray sourceID = graph.mobID();
            const QByteArray masterID = graph.mobID();
            const std::uint64_t k = mobIDs.size();
            const int sourceMob =
                file.object(AAFGraph::elementName(QStringLiteral("Mobs-1901"), k), 0x37, graph.content());
            const int masterMob =
                file.object(AAFGraph::elementName(QStringLiteral("Mobs-1901"), k + 1), 0x36, graph.content());
            mobIDs.push_back(sourceID);
            mobIDs.push_back(masterID);

            AAFProperty descriptor;
            if (embedAudio) {
                descriptor = graph.writePCMDescriptor(sourceMob, entryWave, rate);
                graph.writeEssence(AAFPCM{entryPath, entryWave, static_cast<int>(track.channels), static_cast<int>(j)},
                                   sourceID, essenceIDs.size());
                essenceIDs.push_back(sourceID);
            } else {
                descriptor = graph.writeWaveDescriptor(sourceMob, entryPath, entryWave);
            }
            graph.writeMob(sourceMob, name + QStringLiteral(".PHYS"), sourceID,
                           {{QString(), std::nullopt, AAFSegment::clip(entryWave.frames, QByteArray(32, '\0'), 0)}},
                           {descriptor});
            graph.writeMob(masterMob, name, masterID,
                           {{QString(), std::nullopt, AAFSegment::clip(entryWave.frames, sourceID, 1)}}, {});

            std::vector<AAFSegment> segments;
            if (track.offset > 0)
                segments.push_back(AAFSegment::filler(track.offset));
            segments.push_back(AAFSegment::clip(track.frames, masterID, 1));
            if (compositionSlots.size() > 4294967294ull)
                throw AAFError::tooLarge();
            compositionSlots.push_back({name, static_cast<std::uint32_t>(compositionSlots.size() + 1),
                                        AAFSegment::sequence(track.offset + track.frames, std::move(segments))});
        }
    }

    const int composition = file.object(AAFGraph::elementName(QStringLiteral("Mobs-1901"), 0), 0x35, graph.content());
    graph.writeMob(composition, title, mobIDs.front(), compositionSlots,
                   {{0x4408, AAFProperty::simple, aafAUID(u"0d010102-0101-0700-060e-2b3404010101")}});
    graph.writeContent(mobIDs, essenceIDs);
    file.write(toPath, cancelled);
    created.keep();
}

} // namespace tapegrove::AAFExporter
