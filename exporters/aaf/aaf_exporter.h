#pragma once

// A song's exported WAVs, each placed on a timeline, written as one AAF file:
// a composition mob with one slot per mono channel over master and file
// source mobs, the audio either linked (mono WAVs in "Audio Files" beside the
// file) or embedded as PCM.

#include "exporters/aaf/aaf_graph.h"
#include "exporters/aaf/aaf_types.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <vector>

namespace tapegrove::AAFExporter {

enum class StereoMode { stereoFile, splitMono };
// A two-channel track is always written as two mono chains.
inline constexpr StereoMode stereoMode = StereoMode::splitMono;

// Writes the AAF at `to` (an existing file there is replaced in one step).
// Throws AAFError, CancellationError, or ArchiveError for file-system
// failures; on any failure `to` is as it was and every WAV this call put in
// "Audio Files" is removed again. `identity` supplies the random identifiers
// and the time stamp.
void write(const QString& title, const std::vector<AAFTrack>& tracks, std::int64_t sampleRate, const QUrl& to,
           bool embedAudio, const AAFCancelCheck& cancelled, const AAFIdentity& identity = AAFIdentity::current());

// A name made safe for a file: letters, digits, marks, blank, "-", "_" and
// "." kept, anything else "-", at most 180 UTF-8 bytes, blanks and full stops
// trimmed; "Audio" when nothing is left.
QString safeFileStem(const QString& text);

// The first free set of names "<stem>[ n]<suffix>.wav" in `folder`: free when
// nothing (not even a dangling link, nor a name differing only in case) is
// there and none resolves to `avoiding`.
std::vector<QString> linkedDestinations(const QString& folder, const QString& stem, const QStringList& suffixes,
                                        const QString& avoiding);

} // namespace tapegrove::AAFExporter
