#include "model/migration_planning.h"

#include "base/name_text.h"
#include "base/number_text.h"
#include "exporters/aaf/aaf_exporter.h"
#include "model/export_planning.h"
#include "model/grouping.h"
#include "render/audio_exporter.h"
#include "render/safe_title.h"

#include <cmath>

namespace tapegrove {

namespace {

std::optional<int> firstTempo(const MusicProject& song)
{
    const auto& tempos = song.metadata.tempoCandidates;
    if (tempos.empty())
        return std::nullopt;
    return tempos.front().bpmTenths;
}

QString twoDigits(int value)
{
    return integerText(value).rightJustified(2, QLatin1Char('0'));
}

} // namespace

QString MigrationPlanning::label(MigrationFormat format)
{
    switch (format) {
        case MigrationFormat::Ableton:
            return QStringLiteral("Ableton");
        case MigrationFormat::Dawproject:
            return QStringLiteral("DAWproject (Cubase)");
        case MigrationFormat::Logic:
            return QStringLiteral("Logic Pro");
        case MigrationFormat::Aaf:
            return QStringLiteral("AAF (Logic / Pro Tools)");
    }
    return {};
}

std::optional<std::int64_t> MigrationPlanning::offsetSamples(double seconds, int rate)
{
    const double product = std::round(seconds * rate); // halves away from zero
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(product) || product >= limit || product < -limit)
        return std::nullopt;
    return static_cast<std::int64_t>(product);
}

MigrationPart MigrationPlanning::part(const ProjectChoice& choice, const std::vector<TrackGroup>& groups,
                                      const std::optional<std::set<QString>>& selection, std::int64_t offsetSamples,
                                      const std::optional<QString>& prefix, const QString& songFolder,
                                      const std::optional<std::set<int>>& links, std::optional<std::set<QString>> mix)
{
    const MusicProject& song = choice.project;
    std::map<QString, const AudioTrack*> byID;
    for (const AudioTrack& track : song.tracks)
        byID.emplace(track.id(), &track);
    const bool filter = selection && !selection->empty();

    MigrationPart result;
    result.choice = choice;
    for (std::size_t n = 0; n < groups.size(); ++n) {
        const TrackGroup& group = groups[n];
        const QString name = Grouping::displayName(group, song);
        const QString folderName = ExportPlanning::folderName(static_cast<int>(n), name);
        const QString folder = songFolder.isEmpty() ? folderName : songFolder + QLatin1Char('/') + folderName;
        for (const QString& id : group.trackIDs) {
            result.colorOf.emplace(id, group.colorIndex); // the first group wins
            const auto found = byID.find(id);
            if (found == byID.end() || (filter && !selection->contains(id)))
                continue;
            result.items.push_back(ExportItem{{*found->second}, folder, folderName, name});
        }
    }
    if (links)
        result.items = ExportPlanning::pairUp(result.items, *links);
    result.mix = std::move(mix);
    result.offsetSamples = offsetSamples;
    result.prefix = prefix;
    return result;
}

QStringList MigrationPlanning::songFolders(const QStringList& names)
{
    QStringList result;
    std::set<QString> used;
    for (const QString& name : names) {
        // Room is left for the number a repeated name gets.
        const QString base = NameText::fitUtf8(AudioExporter::safeName(name), 240);
        QString candidate = base;
        for (int n = 2; used.contains(candidate.toCaseFolded()); ++n)
            candidate = base + QLatin1Char(' ') + integerText(n);
        used.insert(candidate.toCaseFolded());
        result.append(candidate);
    }
    return result;
}

std::vector<CombinePart> MigrationPlanning::combineRows(const ChoiceList& choices,
                                                        const std::optional<QString>& selected)
{
    const ProjectChoice* current = nullptr;
    for (const ProjectChoice& choice : choices) {
        if (selected && choice.id() == *selected) {
            current = &choice;
            break;
        }
    }
    std::vector<CombinePart> rows;
    for (const ProjectChoice& choice : choices) {
        bool include = selected && choice.id() == *selected;
        if (!include && current) {
            include = choice.image && current->image && choice.image->digest() == current->image->digest()
                      && firstTempo(choice.project) == firstTempo(current->project)
                      && choice.project.sampleRate == current->project.sampleRate;
        }
        rows.push_back(CombinePart{choice.id(), include, 0});
    }
    return rows;
}

QString MigrationPlanning::trackName(const ExportItem& item, const std::optional<QString>& prefix)
{
    const AudioTrack& first = item.tracks.front();
    QString position;
    if (item.tracks.size() == 2) {
        position = QLatin1Char('P') + twoDigits(first.track) + QLatin1Char('-') + twoDigits(item.tracks[1].track)
                   + QStringLiteral(" V") + twoDigits(first.vtrack);
    } else {
        position = QLatin1Char('P') + twoDigits(first.track) + QStringLiteral(" V") + twoDigits(first.vtrack);
    }
    QString name =
        item.group.startsWith(QStringLiteral("Pista")) ? position : item.group + QString::fromUtf8(" · ") + position;
    if (first.name && !first.name->isEmpty())
        name = *first.name;
    if (prefix)
        name = *prefix + QString::fromUtf8(" · ") + name;
    return name;
}

QString MigrationPlanning::cutName(const QString& text, int count)
{
    if (count < 0)
        return text;
    return count == 0 ? QString() : NameText::firstCharacters(text, count);
}

QString MigrationPlanning::projectStem(const QString& title, MigrationFormat format)
{
    if (format == MigrationFormat::Aaf)
        return AAFExporter::safeFileStem(title);
    return AudioExporter::safeTitle(title);
}

} // namespace tapegrove
