#include "model/export_item.h"

#include "base/file_name_fit.h"
#include "render/audio_exporter.h"

namespace tapegrove {

namespace {

// Room for the ".wav" every stem is written with.
constexpr qsizetype kStemLimit = kMaxFileNameBytes - 4;

} // namespace

QString ExportItem::base() const
{
    if (tracks.empty())
        return fitFileName(prefix, {}, kStemLimit);
    const AudioTrack& left = tracks.front();
    const bool stereo = tracks.size() == 2;
    const QString numbers = stereo ? QString::asprintf("P%02d-%02d V%02d", left.track, tracks[1].track, left.vtrack)
                                   : QString::asprintf("P%02d V%02d", left.track, left.vtrack);
    if (left.name && !left.name->isEmpty()) {
        return fitFileName(prefix + QStringLiteral(" - ") + AudioExporter::safeName(*left.name),
                           QStringLiteral(" (") + numbers + QLatin1Char(')'), kStemLimit);
    }
    return fitFileName(prefix, QStringLiteral(" - ") + numbers + (stereo ? QStringLiteral(" estereo") : QString()),
                       kStemLimit);
}

} // namespace tapegrove
