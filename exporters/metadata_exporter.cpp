#include "exporters/metadata_exporter.h"

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/exclusive_file.h"
#include "base/name_text.h"
#include "base/number_text.h"
#include "base/sha256.h"
#include "render/audio_exporter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <sys/stat.h>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace tapegrove {

namespace {

const QString kSuffix = QStringLiteral("_Metadados_");
constexpr qsizetype kMaxComponentBytes = 255;

QByteArray pretty(const QJsonDocument& document)
{
    return document.toJson(QJsonDocument::Indented);
}

void writeInto(const QString& folder, const QString& name, QByteArrayView bytes)
{
    writeNewFile(folder + QLatin1Char('/') + name, bytes,
                 QStringLiteral("Arquivo já existe: ") + name + QLatin1Char('.'));
}

// A float in its shortest form that reads back the same, with at least one
// fractional digit (120.0, 92.5).
QString shortestWithFraction(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

QString MetadataExporter::folderName(const QString& songName)
{
    const QString random = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(8);
    const qsizetype room = kMaxComponentBytes - kSuffix.size() - random.size();
    return NameText::fitUtf8(AudioExporter::safeName(songName), room) + kSuffix + random;
}

QString MetadataExporter::recordFileName(const ArchiveRecord& record)
{
    QString offset = integerText(record.header);
    if (record.header >= 0 && offset.size() < 9)
        offset.prepend(QString(9 - offset.size(), QLatin1Char('0')));
    return offset + QLatin1Char('_') + AudioExporter::safeName(record.name) + QStringLiteral(".VR6");
}

QString MetadataExporter::tempoCSV(const ProjectMetadata& metadata)
{
    QString csv = QStringLiteral(
        "entry,measure_candidate,bpm_candidate,numerator_candidate,denominator_candidate,raw_position,raw_fraction,"
        "raw_beat_code\n");
    for (const TempoCandidate& c : metadata.tempoCandidates) {
        const QString fields[] = {
            integerText(c.index),       integerText(c.measure()),     shortestWithFraction(c.bpm()),
            integerText(c.numerator()), integerText(c.denominator()), integerText(c.rawPosition),
            integerText(c.rawFraction), integerText(c.beatCode),
        };
        csv += QStringList(std::begin(fields), std::end(fields)).join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return csv;
}

void MetadataExporter::save(const ArchiveImage& image, const MusicProject& project, const QString& destination)
{
    require(!pathExists(destination), "A pasta de metadados já existe.");
    if (::mkdir(QFile::encodeName(destination).constData(), 0755) != 0) {
        const int error = errno;
        require(error != EEXIST, "A pasta de metadados já existe.");
        throw ArchiveError(QStringLiteral("Não foi possível criar a pasta ") + destination + QStringLiteral(": ")
                           + QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char('.'));
    }

    writeInto(destination, QStringLiteral("Metadados.json"), pretty(QJsonDocument(toJson(project.metadata))));
    QJsonArray tracks;
    for (const AudioTrack& track : project.tracks)
        tracks.append(toJson(track));
    writeInto(destination, QStringLiteral("Eventos.json"), pretty(QJsonDocument(tracks)));

    QJsonArray records;
    for (const ArchiveRecord& record : project.metadata.records) {
        const QByteArrayView bytes = ArchiveImage::readRecord(record, image.data());
        const QString name = recordFileName(record);
        writeInto(destination, name, bytes);
        records.append(QJsonObject{
            {QStringLiteral("file"), name},
            {QStringLiteral("bytes"), integerText(bytes.size())},
            {QStringLiteral("sourceOffset"), integerText(record.payload)},
            {QStringLiteral("sha256"), hexDigest(Sha256::of(bytes))},
        });
    }

    const QJsonObject origin{
        {QStringLiteral("source"), image.url()},
        {QStringLiteral("sourceSHA256"), image.digest()},
        {QStringLiteral("records"), records},
        {QStringLiteral("warning"), image.warning()},
        {QStringLiteral("grid"), QStringLiteral("No automatic offset or tempo correction applied")},
    };
    writeInto(destination, QStringLiteral("Origem.json"), pretty(QJsonDocument(origin)));
    writeAtomically(destination + QStringLiteral("/Tempo_PROVISORIO.csv"), tempoCSV(project.metadata).toUtf8());
}

} // namespace tapegrove
