#pragma once

#include "archive/archive_image.h"
#include "archive/song_model.h"

#include <QString>

namespace tapegrove {

// Saves the material read for one song into a new folder: its metadata and
// event lists as JSON, a byte-exact copy of each of its archive records, a
// provenance file with digests, and the tempo table as a provisional CSV.
namespace MetadataExporter {

// The name of a new information folder for a song: the cleaned song name,
// "_Metadados_" and eight random hexadecimal digits, never longer than 255
// bytes in UTF-8 (the song name is cut on a character boundary when needed).
QString folderName(const QString& songName);

// The record file name: the header offset zero-padded to nine digits, "_",
// the cleaned record name, ".VR6".
QString recordFileName(const ArchiveRecord& record);

// The CSV text of the song's tempo table.
QString tempoCSV(const ProjectMetadata& metadata);

// Creates `destination` (its parent must exist; nothing may be there yet) and
// writes "Metadados.json", "Eventos.json", the record copies, "Origem.json" and
// "Tempo_PROVISORIO.csv" into it. Throws ArchiveError at the first failure;
// files written before it stay.
void save(const ArchiveImage& image, const MusicProject& project, const QString& destination);

} // namespace MetadataExporter
} // namespace tapegrove
