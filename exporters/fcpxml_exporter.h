#pragma once

#include "exporters/dawproject_exporter.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <vector>

namespace tapegrove {

// Writes a Final Cut Pro XML 1.8 document that references the WAV files in
// place: the track that ends last is the main clip of the sequence, every
// other track a clip connected to it on a lane of its own, each with an audio
// role named after the track.
namespace FCPXMLExporter {

// The sequence's frame rate: clip times are whole frames of 1/60 s.
constexpr std::int64_t frame = 60;

// `samples` at `rate` as whole frames, floor(samples × 60 ÷ rate) counted in
// integers: "0s", or frames × 100 followed by "/6000s". A rate of 0 or less gives "0s".
QString frames(std::int64_t samples, std::int64_t rate);
// A role name for a track: letters, marks, digits, blanks and "-" of the name
// (other characters become blanks, runs of blanks one), at most 40
// characters, "VS Track" when empty, made unique against `used` (lower case)
// and the reserved roles by " 2", " 3"…
QString roleName(const QString& name, QSet<QString>& used);
// The XML escaping of every document we write (AbletonExporter::xml).
inline QString x(const QString& text)
{
    return AbletonExporter::xml(text);
}

// The document's text. `sampleRate` is the project's (the first song's).
// Fails with ArchiveError when `tracks` is empty.
QString document(const QString& title, const std::vector<DAWProjectExporter::Track>& tracks, std::int64_t sampleRate);

} // namespace FCPXMLExporter
} // namespace tapegrove
