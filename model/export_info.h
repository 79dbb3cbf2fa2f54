#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tapegrove {

// The files every export and migration run leaves in its information folder,
// and the digest by which a migration recognises the same audio.
namespace ExportInfo {

// Writes `folder`/"info.json" (the parsed `records` as one indented JSON array
// with sorted keys) and `folder`/"Relatorio.txt" (the `messages`, one a line),
// each atomically. Never throws: a file that cannot be written adds its
// "Falha ao salvar …" line to `messages` ("info.json"'s before the report is
// written, so the report holds it).
void save(const QString& folder, const std::vector<QByteArray>& records, QStringList& messages);

// SHA-256 (lower-case hex) of a WAV's bytes from just after the size field of
// the first "data" tag in bytes 12 to 4095 to the end of the file; absent for
// a file that cannot be read, of 44 bytes or fewer, or without that tag.
std::optional<QString> audioDigest(const QString& path);

} // namespace ExportInfo
} // namespace tapegrove
