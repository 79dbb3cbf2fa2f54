#pragma once

#include "exporters/ableton_exporter.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace tapegrove {

// Writes a DAWproject archive (open project-exchange format 1.0): project.xml
// with tracks, channels and the arrangement, metadata.xml, and the WAV files
// stored uncompressed under audio/.
namespace DAWProjectExporter {

// One audio track with the WAV it plays (also what the Final Cut Pro XML reads).
struct Track {
    QString source; // the exported WAV file, where it lies before packaging
    QString name;   // the track's name, and that of each of its clips
    QString color;  // "#RRGGBB" (see hex)
    bool muted = false;
    std::int64_t channels = 1; // 1 mono, 2 stereo pair
    QString zipPath;           // "audio/<name>.wav" (see packageName)
    std::int64_t sampleRate = 0;
    std::int64_t frames = 0;       // length of the WAV in sample frames
    std::vector<FrameRange> clips; // each becomes one clip, in order
    std::int64_t offset = 0;       // arrangement position of WAV frame 0, in frames
};

// The ten group colours as "#RRGGBB".
const std::vector<QString>& hexColors();
// The colour of a group colour index, taken modulo 10 (never negative).
QString hex(std::int64_t index);
// "%.6f", whatever the locale.
QString d(double value);
// The XML escaping of every document we write (AbletonExporter::xml).
inline QString x(const QString& text)
{
    return AbletonExporter::xml(text);
}

// The text of project.xml. The title goes into metadata.xml only.
QString projectXML(const QString& title, const std::vector<Track>& tracks, double bpm, std::int64_t numerator,
                   std::int64_t denominator);
// The text of metadata.xml.
QString metadataXML(const QString& title, const QString& comment);

// The archive path "audio/<name>.wav" for the WAV at `source`: its stem folded
// to ASCII letters, digits, "_" and "-", at most 80 characters, made unique
// (case-insensitively) against `used`, which receives the lower-cased name.
QString packageName(const QString& source, QSet<QString>& used);

// Builds the archive `to` from root/project.xml, root/metadata.xml and the
// tracks' WAV files, each stored under its zipPath. The files are first moved
// into the staging folder root/".pacote"; on success the staging folder and
// `audioFolder` are removed, on failure every WAV is moved back. Throws;
// `cancelled` is passed on to zip().
void package(const QString& root, const std::vector<Track>& tracks, const QString& audioFolder, const QString& to,
             const std::function<bool()>& cancelled = {});

// Writes the archive `to` from a staging folder holding project.xml,
// metadata.xml and audio/: every entry stored without compression, the
// "audio/" folder entry included, Zip64 where sizes need it. The archive is
// written to a hidden temporary beside `to` and renamed into place when
// complete. Throws ArchiveError. `cancelled` is asked before each entry and
// each mebibyte of audio stored; when it says yes, the temporary is removed and
// CancellationError is thrown.
void zip(const QString& folder, const QString& to, const std::function<bool()>& cancelled = {});

} // namespace DAWProjectExporter
} // namespace tapegrove
