#pragma once

#include "archive/song_model.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tapegrove {

// A song's tempo table as a Standard MIDI File (format 0, one track) holding
// only meta events: the track name, time signatures and tempos.
namespace TempoMIDI {

// Ticks per quarter note, also the header's division.
inline constexpr int ppq = 480;

// The whole file; absent when the song has no tempo table. Never fails:
// entries outside the reader's ranges are clamped into what a MIDI file can say.
std::optional<QByteArray> data(const MusicProject& song);

// The file's name: "Tempo - <song> (<bpm> BPM)" cleaned as a file name, ".mid".
QString fileName(const MusicProject& song);

// Writes the file into `folder` and gives its path; absent (and nothing
// written) when the song has no tempo table. The file appears complete or not
// at all and never replaces an existing one ("Destino já existe: <name>.").
// File-system failures throw ArchiveError.
std::optional<QString> write(const MusicProject& song, const QString& folder);

} // namespace TempoMIDI
} // namespace tapegrove
