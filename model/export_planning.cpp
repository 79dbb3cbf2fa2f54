#include "model/export_planning.h"

#include "base/errors.h"
#include "base/file_name_fit.h"
#include "base/number_text.h"
#include "render/audio_exporter.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tapegrove {

namespace {

// "%.0f" for a whole number of BPM, else "%.1f"; never the user's decimal comma.
QString bpmText(double bpm)
{
    return fixedText(bpm, std::trunc(bpm) == bpm ? 0 : 1);
}

QString meterText(const TempoCandidate& entry)
{
    return integerText(entry.numerator()) + QLatin1Char('/') + integerText(entry.denominator());
}

bool joins(const ExportItem& left, const ExportItem& candidate)
{
    const AudioTrack& l = left.tracks.front();
    if (candidate.tracks.size() != 1 || candidate.folder != left.folder)
        return false;
    const AudioTrack& r = candidate.tracks.front();
    return r.track == l.track + 1 && r.vtrack == l.vtrack;
}

} // namespace

QString ExportPlanning::folderName(int n, const QString& name)
{
    QString plain = name;
    plain.replace(QChar(0x00B7), QLatin1Char('-')).replace(QChar(0x2013), QLatin1Char('-'));
    const QString number = integerText(std::int64_t{n} + 1).rightJustified(2, QLatin1Char('0'));
    return fitFileName(number + QLatin1Char(' ') + AudioExporter::safeName(plain));
}

std::vector<ExportItem> ExportPlanning::pairUp(const std::vector<ExportItem>& items, const std::set<int>& links)
{
    std::vector<ExportItem> result;
    result.reserve(items.size());
    std::vector<bool> used(items.size(), false);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (used[i])
            continue;
        used[i] = true;
        const ExportItem& item = items[i];
        std::optional<std::size_t> partner;
        const bool linkedLeft =
            item.tracks.size() == 1 && item.tracks.front().track % 2 == 1 && links.count(item.tracks.front().track);
        // Every position before i is used by now, so only later items can match.
        for (std::size_t j = i + 1; linkedLeft && j < items.size() && !partner; ++j) {
            if (!used[j] && joins(item, items[j]))
                partner = j;
        }
        if (!partner) {
            result.push_back(item);
            continue;
        }
        used[*partner] = true;
        result.push_back(
            ExportItem{{item.tracks.front(), items[*partner].tracks.front()}, item.folder, item.prefix, item.group});
    }
    return result;
}

QString ExportPlanning::createExportRoot(const QString& parent, const QString& song, const std::optional<QString>& bpm,
                                         const QString& format)
{
    const QString tempo = bpm ? QStringLiteral(" - ") + *bpm : QString();
    const QString kind = format == QLatin1String("Project") ? QStringLiteral(" Project")
                                                            : QStringLiteral(" (") + format + QLatin1Char(')');
    for (std::int64_t n = 1;; ++n) {
        const QString number = n == 1 ? QString() : QLatin1Char(' ') + integerText(n);
        // A long song name loses its end, never the tempo, number or kind that keep the names apart.
        const QString path = QDir(parent).filePath(fitFileName(song, tempo + number + kind));
        // mkdir refuses every existing entry, a file or a dangling link included.
        if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
            return path;
        const int error = errno;
        if (error != EEXIST) {
            throw ArchiveError(QStringLiteral("Falha ao criar ") + path + QStringLiteral(": ")
                               + QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char('.'));
        }
    }
}

ExportPlanning::TempoSummary ExportPlanning::tempoSummary(const MusicProject& song)
{
    const std::vector<TempoCandidate>& entries = song.metadata.tempoCandidates;
    if (entries.empty())
        return {std::nullopt, {QStringLiteral("Andamento: não encontrado no backup.")}};

    const TempoCandidate& first = entries.front();
    TempoSummary summary;
    summary.shortLabel = bpmText(first.bpm()) + QStringLiteral(" BPM");
    summary.lines.append(QStringLiteral("Andamento: ") + bpmText(first.bpm()) + QStringLiteral(" BPM · compasso ")
                         + meterText(first) + QStringLiteral(" (lido do backup, interpretação preliminar)"));
    const TempoCandidate* last = &first;
    for (std::size_t k = 1; k < entries.size(); ++k) {
        const TempoCandidate& entry = entries[k];
        if (entry.bpmTenths == last->bpmTenths && entry.beatCode == last->beatCode)
            continue;
        summary.lines.append(QStringLiteral("   muda no compasso ") + integerText(entry.measure())
                             + QStringLiteral(": ") + bpmText(entry.bpm()) + QStringLiteral(" BPM · ")
                             + meterText(entry));
        last = &entry;
    }
    return summary;
}

} // namespace tapegrove
