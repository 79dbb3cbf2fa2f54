#include "archive/project_metadata.h"

#include "archive/archive_image.h"
#include "archive/byte_readers.h"
#include "base/errors.h"
#include "base/json_fields.h"
#include "base/number_text.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tapegrove {

namespace {

// SYSTEM payload layout; big-endian integers.
constexpr std::int64_t kSystemSize = 862;
constexpr std::int64_t kPrefixSize = 44;
constexpr std::int64_t kEntrySize = 16;
constexpr std::int64_t kCountOffset = 844;
constexpr int kMaxEntries = 50;

const ArchiveRecord* firstNamed(const std::vector<ArchiveRecord>& records, QLatin1String name)
{
    for (const ArchiveRecord& record : records) {
        if (record.name == name)
            return &record;
    }
    return nullptr;
}

std::optional<QString> decodeComment(const ArchiveRecord* record, QByteArrayView data)
{
    try {
        const QByteArrayView text = ArchiveImage::readRecord(*record, data);
        return ascii(text, 0, text.size());
    } catch (const ArchiveError&) {
        return std::nullopt;
    }
}

std::optional<QString> readComment(const std::vector<ArchiveRecord>& records, QByteArrayView data,
                                   ProjectMetadata::SharedReads* shared)
{
    const ArchiveRecord* record = firstNamed(records, QLatin1String("COMMENT"));
    if (!record)
        return std::nullopt;
    if (!shared)
        return decodeComment(record, data);
    const auto [at, added] = shared->comments.try_emplace(record->header);
    if (added)
        at->second = decodeComment(record, data);
    return at->second; // QString copies share their characters
}

TempoCandidate entryAt(QByteArrayView system, int index)
{
    const std::int64_t at = kPrefixSize + kEntrySize * (index - 1);
    auto field = [&](std::int64_t offset, int width) { return number(system, at + offset, width, true); };
    return TempoCandidate{
        index,
        static_cast<std::int64_t>(field(0, 4)),
        static_cast<std::int64_t>(field(4, 4)),
        static_cast<int>(field(8, 2)),
        static_cast<int>(field(10, 2)),
        static_cast<int>(field(12, 2)),
        static_cast<int>(field(14, 2)),
    };
}

bool withinObservedProfile(const TempoCandidate& c)
{
    return c.bpmTenths >= 250 && c.bpmTenths <= 2500 && c.rawMeasure <= 998 && c.beatCode <= 31;
}

bool inOrder(const std::vector<TempoCandidate>& candidates)
{
    if (candidates.empty() || candidates.front().rawMeasure != 0)
        return false;
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        const TempoCandidate& a = candidates[i - 1];
        const TempoCandidate& b = candidates[i];
        if (b.rawMeasure <= a.rawMeasure || b.rawPosition < a.rawPosition)
            return false;
    }
    return true;
}

// Do the stored positions count blocks of 16 samples from bar 1? A pair of
// neighbours agrees when their distance is the bars between them times one
// bar's length in blocks, rounded up, give or take one block.
QString gridHypothesis(const std::vector<TempoCandidate>& candidates, int sampleRate)
{
    std::int64_t compatible = 0;
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        const TempoCandidate& a = candidates[i - 1];
        const TempoCandidate& b = candidates[i];
        const double blocks =
            double(sampleRate) * 60.0 * a.numerator() * 4.0 / (a.bpm() * double(a.denominator()) * 16.0);
        const auto bar = static_cast<std::int64_t>(std::ceil(blocks));
        const std::int64_t drift = (b.rawPosition - a.rawPosition) - std::int64_t{b.rawMeasure - a.rawMeasure} * bar;
        if (std::llabs(drift) <= 1)
            ++compatible;
    }
    const auto pairs = static_cast<std::int64_t>(candidates.size()) - 1;
    return QStringLiteral("Hipótese de posição em blocos de 16 amostras: ") + integerText(compatible) + QLatin1Char('/')
           + integerText(pairs)
           + QStringLiteral(
               " intervalos compatíveis com duração por compasso arredondada para cima. "
               "Não constitui prova do Sync Offset.");
}

void readTempoTable(ProjectMetadata& metadata, const std::vector<ArchiveRecord>& records, QByteArrayView data,
                    int sampleRate)
{
    const ArchiveRecord* record = firstNamed(records, QLatin1String("SYSTEM"));
    if (!record)
        return;
    QByteArrayView system;
    try {
        system = ArchiveImage::readRecord(*record, data);
    } catch (const ArchiveError&) {
        return;
    }
    metadata.systemPrefixHex = ProjectMetadata::hex(system.first(std::min<qsizetype>(kPrefixSize, system.size())));
    if (system.size() != kSystemSize)
        return;

    const int count = static_cast<int>(number(system, kCountOffset, 1));
    metadata.tempoCountByte = count;
    if (count == 0 || count > kMaxEntries) {
        metadata.notes << QStringLiteral("Contagem SYSTEM desconhecida; tabela não interpretada.");
        return;
    }

    std::vector<TempoCandidate> candidates;
    for (int i = 1; i <= count; ++i) {
        TempoCandidate entry = entryAt(system, i);
        if (!withinObservedProfile(entry)) {
            candidates.clear();
            metadata.notes << QStringLiteral("Tabela SYSTEM fora do perfil observado; interpretação descartada.");
            break;
        }
        candidates.push_back(entry);
    }
    if (!inOrder(candidates)) {
        metadata.notes << QStringLiteral("Ordem da tabela SYSTEM inconsistente; interpretação descartada.");
        return;
    }
    if (candidates.size() >= 2)
        metadata.notes << gridHypothesis(candidates, sampleRate);
    metadata.tempoCandidates = std::move(candidates);
}

} // namespace

std::int64_t TempoCandidate::denominator() const
{
    const int power = beatCode >> 3;
    if (power < 0 || power >= 64)
        return 0;
    // Power 63 gives 2^63, one past the largest signed 64-bit value: it is kept
    // as its two's-complement wrap (the lowest value), so every beat code has one
    // defined denominator and stored tempo tables keep reading the same.
    return static_cast<std::int64_t>(std::uint64_t{1} << power);
}

QString ProjectMetadata::fixedInterpretation()
{
    return QStringLiteral("PRELIMINARY — raw bytes retained; no automatic grid alignment");
}

QString ProjectMetadata::hex(QByteArrayView bytes)
{
    return QString::fromLatin1(QByteArray::fromRawData(bytes.data(), bytes.size()).toHex(' '));
}

ProjectMetadata ProjectMetadata::read(const std::vector<ArchiveRecord>& records, QByteArrayView song,
                                      QByteArrayView data, int sampleRate, SharedReads* shared)
{
    ProjectMetadata metadata;
    metadata.notes << QStringLiteral(
        "BPM, compasso e número de entradas são interpretações empíricas; "
        "sem confirmação no aparelho.")
                   << QStringLiteral(
                          "Sync Offset, MTC, datas e origem do compasso 1 ainda não interpretados. "
                          "Nenhum ajuste de áudio é aplicado.");
    metadata.comment = readComment(records, data, shared);
    readTempoTable(metadata, records, data, sampleRate);
    metadata.songHeaderHex = hex(song);
    metadata.records = records;
    return metadata;
}

QJsonObject toJson(const TempoCandidate& c)
{
    return QJsonObject{
        {QStringLiteral("index"), c.index},
        {QStringLiteral("rawPosition"), static_cast<qint64>(c.rawPosition)},
        {QStringLiteral("rawFraction"), static_cast<qint64>(c.rawFraction)},
        {QStringLiteral("bpmTenths"), c.bpmTenths},
        {QStringLiteral("rawMeasure"), c.rawMeasure},
        {QStringLiteral("beatCode"), c.beatCode},
        {QStringLiteral("reserved"), c.reserved},
    };
}

QJsonObject toJson(const ProjectMetadata& m)
{
    QJsonArray candidates;
    for (const TempoCandidate& c : m.tempoCandidates)
        candidates.append(toJson(c));
    QJsonArray records;
    for (const ArchiveRecord& r : m.records)
        records.append(toJson(r));
    QJsonObject object{
        {QStringLiteral("interpretation"), m.interpretation},
        {QStringLiteral("songHeaderHex"), m.songHeaderHex},
        {QStringLiteral("tempoCandidates"), candidates},
        {QStringLiteral("records"), records},
        {QStringLiteral("notes"), QJsonArray::fromStringList(m.notes)},
    };
    if (m.comment)
        object.insert(QStringLiteral("comment"), *m.comment);
    if (m.tempoCountByte)
        object.insert(QStringLiteral("tempoCountByte"), *m.tempoCountByte);
    if (m.systemPrefixHex)
        object.insert(QStringLiteral("systemPrefixHex"), *m.systemPrefixHex);
    return object;
}

TempoCandidate tempoCandidateFromJson(const QJsonObject& object)
{
    auto int32 = [&](const char* key) { return static_cast<int>(requireInt(object, key, INT32_MIN, INT32_MAX)); };
    return TempoCandidate{
        int32("index"),
        requireInt(object, "rawPosition"),
        requireInt(object, "rawFraction"),
        int32("bpmTenths"),
        int32("rawMeasure"),
        int32("beatCode"),
        int32("reserved"),
    };
}

ProjectMetadata projectMetadataFromJson(const QJsonObject& object)
{
    ProjectMetadata m;
    m.interpretation = requireString(object, "interpretation");
    m.comment = optionalString(object, "comment");
    m.songHeaderHex = requireString(object, "songHeaderHex");
    for (const QJsonValue& c : requireArray(object, "tempoCandidates"))
        m.tempoCandidates.push_back(tempoCandidateFromJson(requireObject(c, "tempoCandidates")));
    if (const auto count = optionalInt(object, "tempoCountByte", INT32_MIN, INT32_MAX))
        m.tempoCountByte = static_cast<int>(*count);
    m.systemPrefixHex = optionalString(object, "systemPrefixHex");
    for (const QJsonValue& r : requireArray(object, "records"))
        m.records.push_back(archiveRecordFromJson(requireObject(r, "records")));
    for (const QJsonValue& note : requireArray(object, "notes")) {
        require(note.isString(), QStringLiteral("JSON inválido: campo \"notes\" ausente ou com tipo errado."));
        m.notes << note.toString();
    }
    return m;
}

} // namespace tapegrove
