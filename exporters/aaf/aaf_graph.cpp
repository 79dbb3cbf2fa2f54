#include "exporters/aaf/aaf_graph.h"

#include <QUrl>

#include <algorithm>

namespace tapegrove {

namespace {

// Class numbers of the objects this writer makes.
enum : std::uint8_t {
    classFiller = 0x09,
    classSequence = 0x0F,
    classSourceClip = 0x11,
    classContentStorage = 0x18,
    classEssenceData = 0x23,
    classWAVEDescriptor = 0x2C,
    classHeader = 0x2F,
    classIdentification = 0x30,
    classNetworkLocator = 0x32,
    classTimelineMobSlot = 0x3B,
    classPCMDescriptor = 0x48,
};

QByteArray u16(std::uint16_t value)
{
    QByteArray out;
    appendU16(out, value);
    return out;
}

QByteArray u32(std::uint32_t value)
{
    QByteArray out;
    appendU32(out, value);
    return out;
}

QByteArray i64(std::int64_t value)
{
    QByteArray out;
    appendU64(out, static_cast<std::uint64_t>(value));
    return out;
}

AAFProperty simple(std::uint16_t pid, QByteArray value)
{
    return {pid, AAFProperty::simple, std::move(value)};
}

AAFProperty named(std::uint16_t pid, std::uint16_t form, const QString& name)
{
    return {pid, form, aafString(name)};
}

// A weak reference: tag, key pid 0x1B01, key size 16, the key.
QByteArray weakReference(std::uint16_t tag, const char16_t* key)
{
    QByteArray out = u16(tag);
    appendU16(out, 0x1B01);
    out.append(static_cast<char>(16));
    out.append(aafAUID(QStringView(key)));
    return out;
}

const char16_t* const dataDefSound = u"01030202-0200-0000-060e-2b3404010101";
const char16_t* const containerDefAAF = u"4313b571-d8ba-11d2-809b-006008143e6f";

} // namespace

AAFIdentity AAFIdentity::current()
{
    return {[] { return QUuid::createUuid(); }, QDateTime::currentDateTimeUtc()};
}

void AAFProperty::write(std::vector<AAFProperty> properties, int storage, AAFCompoundFile& file)
{
    std::stable_sort(properties.begin(), properties.end(),
                     [](const AAFProperty& a, const AAFProperty& b) { return a.pid < b.pid; });
    QByteArray payload;
    payload.append(static_cast<char>(0x4C));
    payload.append(static_cast<char>(0x20));
    appendU16(payload, static_cast<std::uint16_t>(properties.size()));
    for (const AAFProperty& property : properties) {
        if (property.value.size() > 0xFFFF)
            throw AAFError::propertyTooLarge();
        appendU16(payload, property.pid);
        appendU16(payload, property.form);
        appendU16(payload, static_cast<std::uint16_t>(property.value.size()));
    }
    for (const AAFProperty& property : properties)
        payload.append(property.value);
    file.stream(QStringLiteral("properties"), payload, storage);
}

AAFSegment AAFSegment::clip(std::int64_t length, QByteArray sourceID, std::uint32_t sourceSlot)
{
    AAFSegment segment;
    segment.kind = Kind::clip;
    segment.length = length;
    segment.sourceID = std::move(sourceID);
    segment.sourceSlot = sourceSlot;
    return segment;
}

AAFSegment AAFSegment::filler(std::int64_t length)
{
    AAFSegment segment;
    segment.kind = Kind::filler;
    segment.length = length;
    return segment;
}

AAFSegment AAFSegment::sequence(std::int64_t length, std::vector<AAFSegment> components)
{
    AAFSegment segment;
    segment.kind = Kind::sequence;
    segment.length = length;
    segment.components = std::move(components);
    return segment;
}

AAFGraph::AAFGraph(AAFCompoundFile& file, std::int32_t rate, AAFIdentity identity)
    : m_file(file), m_identity(std::move(identity))
{
    appendU32(m_rate, static_cast<std::uint32_t>(rate));
    appendU32(m_rate, 1);
    const QDateTime utc = m_identity.now.toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    appendU16(m_timestamp, static_cast<std::uint16_t>(date.year()));
    m_timestamp.append(static_cast<char>(date.month()));
    m_timestamp.append(static_cast<char>(date.day()));
    m_timestamp.append(static_cast<char>(time.hour()));
    m_timestamp.append(static_cast<char>(time.minute()));
    m_timestamp.append(static_cast<char>(time.second()));
    m_timestamp.append('\0');
    m_header = m_file.object(QStringLiteral("Header-2"), classHeader, 0);
    m_content = m_file.object(QStringLiteral("Content-3b03"), classContentStorage, m_header);
}

QByteArray AAFGraph::mobID(const QUuid& uuid)
{
    QByteArray id = QByteArray::fromHex("060A2B340101010501010F2013000000");
    id.append(aafAUID(uuid));
    return id;
}

QString AAFGraph::elementName(const QString& collection, std::uint64_t index)
{
    return collection + QLatin1Char('{') + QString::number(index, 16) + QLatin1Char('}');
}

QByteArray AAFGraph::vectorIndex(std::uint32_t n)
{
    QByteArray out;
    appendU32(out, n);
    appendU32(out, n);
    appendU32(out, 0xFFFFFFFF);
    for (std::uint32_t i = 0; i < n; ++i)
        appendU32(out, i);
    return out;
}

QString AAFGraph::locatorURL(const QString& path)
{
    if (!path.isValidUtf16())
        return {};
    const QString nfc = path.normalized(QString::NormalizationForm_C);
    // toPercentEncoding keeps A-Z a-z 0-9 - . _ ~ as they are; "/" is kept too.
    return QStringLiteral("file://") + QString::fromLatin1(QUrl::toPercentEncoding(nfc, "/"));
}

void AAFGraph::writeHeader()
{
    AAFProperty::write({named(0x0001, AAFProperty::strongReference, QStringLiteral("MetaDictionary-1")),
                        named(0x0002, AAFProperty::strongReference, QStringLiteral("Header-2"))},
                       0, m_file);

    const QString identifications = QStringLiteral("Identifi-ionList-3b06");
    const int identification = m_file.object(elementName(identifications, 0), classIdentification, m_header);
    AAFProperty::write(
        {simple(0x3C01, aafString(QStringLiteral("Quillmoor Studio"))),
         simple(0x3C02, aafString(QStringLiteral("Tapegrove"))), simple(0x3C04, aafString(QStringLiteral("1.0"))),
         simple(0x3C05, aafAUID(u"5e7c2a91-3b40-4d6f-9a18-c0f4b2d7e356")), simple(0x3C06, m_timestamp),
         // The system the file was written on.
         simple(0x3C08, aafString(QStringLiteral("Linux"))), simple(0x3C09, aafAUID(m_identity.uuid()))},
        identification, m_file);
    m_file.stream(identifications + QStringLiteral(" index"), vectorIndex(1), m_header);

    AAFProperty::write(
        {simple(0x3B01, QByteArray("\x49\x49", 2)), simple(0x3B02, m_timestamp),
         named(0x3B03, AAFProperty::strongReference, QStringLiteral("Content-3b03")),
         named(0x3B04, AAFProperty::strongReference, QStringLiteral("Dictionary-3b04")),
         simple(0x3B05, QByteArray("\x01\x02", 2)), named(0x3B06, AAFProperty::strongVector, identifications),
         simple(0x3B07, u32(1)), simple(0x3B09, aafAUID(u"0d011201-0100-0000-060e-2b3404010105"))},
        m_header, m_file);
}

void AAFGraph::writeMob(int mob, const QString& name, const QByteArray& id, const std::vector<AAFSlot>& mobSlots,
                        std::vector<AAFProperty> extra)
{
    const QString slotsName = QStringLiteral("Slots-4403");
    m_file.stream(slotsName + QStringLiteral(" index"), vectorIndex(static_cast<std::uint32_t>(mobSlots.size())), mob);
    extra.push_back(simple(0x4401, id));
    extra.push_back(simple(0x4402, aafString(name)));
    extra.push_back(named(0x4403, AAFProperty::strongVector, slotsName));
    extra.push_back(simple(0x4404, m_timestamp));
    extra.push_back(simple(0x4405, m_timestamp));
    AAFProperty::write(std::move(extra), mob, m_file);

    for (std::size_t i = 0; i < mobSlots.size(); ++i) {
        const AAFSlot& slot = mobSlots[i];
        const int storage = m_file.object(elementName(slotsName, i), classTimelineMobSlot, mob);
        std::vector<AAFProperty> properties{simple(0x4801, u32(static_cast<std::uint32_t>(i + 1))),
                                            named(0x4803, AAFProperty::strongReference, QStringLiteral("Segment-4803")),
                                            simple(0x4B01, m_rate), simple(0x4B02, i64(0))};
        if (slot.name)
            properties.push_back(simple(0x4802, aafString(*slot.name)));
        if (slot.physical)
            properties.push_back(simple(0x4804, u32(*slot.physical)));
        AAFProperty::write(std::move(properties), storage, m_file);
        writeSegment(slot.segment, QStringLiteral("Segment-4803"), storage);
    }
}

void AAFGraph::writeSegment(const AAFSegment& segment, const QString& name, int parent)
{
    std::vector<AAFProperty> properties{{0x0201, AAFProperty::weakReference, weakReference(2, dataDefSound)},
                                        simple(0x0202, i64(segment.length))};
    switch (segment.kind) {
        case AAFSegment::Kind::clip: {
            const int storage = m_file.object(name, classSourceClip, parent);
            properties.push_back(simple(0x1101, segment.sourceID));
            properties.push_back(simple(0x1102, u32(segment.sourceSlot)));
            properties.push_back(simple(0x1201, i64(0)));
            AAFProperty::write(std::move(properties), storage, m_file);
            break;
        }
        case AAFSegment::Kind::filler: {
            const int storage = m_file.object(name, classFiller, parent);
            AAFProperty::write(std::move(properties), storage, m_file);
            break;
        }
        case AAFSegment::Kind::sequence: {
            const int storage = m_file.object(name, classSequence, parent);
            const QString components = QStringLiteral("Components-1001");
            m_file.stream(components + QStringLiteral(" index"),
                          vectorIndex(static_cast<std::uint32_t>(segment.components.size())), storage);
            properties.push_back(named(0x1001, AAFProperty::strongVector, components));
            AAFProperty::write(std::move(properties), storage, m_file);
            for (std::size_t j = 0; j < segment.components.size(); ++j)
                writeSegment(segment.components[j], elementName(components, j), storage);
            break;
        }
    }
}

AAFProperty AAFGraph::writePCMDescriptor(int mob, const AAFWave& wave, std::int32_t sampleRate)
{
    const QString name = QStringLiteral("EssenceDescription-4701");
    const int storage = m_file.object(name, classPCMDescriptor, mob);
    const auto width = static_cast<std::uint32_t>(wave.width);
    // A rate so high that width × rate leaves 32 bits cannot be stated; it is
    // written as the largest value rather than wrapped.
    const std::uint64_t bps = static_cast<std::uint64_t>(width) * static_cast<std::uint32_t>(sampleRate);
    AAFProperty::write({simple(0x3001, m_rate), simple(0x3002, i64(wave.frames)), simple(0x3D01, u32(8 * width)),
                        simple(0x3D03, m_rate), simple(0x3D07, u32(1)),
                        simple(0x3D09, u32(static_cast<std::uint32_t>(std::min<std::uint64_t>(bps, 0xFFFFFFFF)))),
                        simple(0x3D0A, u16(static_cast<std::uint16_t>(width)))},
                       storage, m_file);
    return named(0x4701, AAFProperty::strongReference, name);
}

AAFProperty AAFGraph::writeWaveDescriptor(int mob, const QString& wavPath, const AAFWave& wave)
{
    const QString name = QStringLiteral("EssenceDescription-4701");
    const QString locators = QStringLiteral("Locator-2f01");
    const int storage = m_file.object(name, classWAVEDescriptor, mob);
    const int locator = m_file.object(elementName(locators, 0), classNetworkLocator, storage);
    const QString url = locatorURL(wavPath);
    if (url.isEmpty())
        throw AAFError::invalidWave(wavPath);
    AAFProperty::write({simple(0x4001, aafString(url))}, locator, m_file);
    m_file.stream(locators + QStringLiteral(" index"), vectorIndex(1), storage);
    AAFProperty::write({named(0x2F01, AAFProperty::strongVector, locators),
                        simple(0x3001, m_rate),
                        simple(0x3002, i64(wave.frames)),
                        {0x3004, AAFProperty::weakReference, weakReference(3, containerDefAAF)},
                        simple(0x3801, wave.summary)},
                       storage, m_file);
    return named(0x4701, AAFProperty::strongReference, name);
}

void AAFGraph::writeEssence(AAFPCM pcm, const QByteArray& sourceID, std::uint64_t index)
{
    const int storage =
        m_file.object(elementName(QStringLiteral("EssenceData-1902"), index), classEssenceData, m_content);
    QByteArray data;
    data.append(static_cast<char>(0x55));
    data.append(aafString(QStringLiteral("Data-2702")));
    AAFProperty::write({simple(0x2701, sourceID), {0x2702, AAFProperty::dataStream, data}}, storage, m_file);
    m_file.stream(QStringLiteral("Data-2702"), std::move(pcm), storage);
}

AAFProperty AAFGraph::mobSet(std::uint16_t pid, const QString& name, std::uint16_t keyPID,
                             const std::vector<QByteArray>& ids)
{
    if (ids.size() > 0xFFFFFFFFull)
        throw AAFError::tooLarge();
    const auto n = static_cast<std::uint32_t>(ids.size());
    QByteArray index;
    index.reserve(15 + 40 * static_cast<qsizetype>(n));
    appendU32(index, n);
    appendU32(index, n);
    appendU32(index, 0xFFFFFFFF);
    appendU16(index, keyPID);
    index.append(static_cast<char>(0x20));
    for (std::uint32_t i = 0; i < n; ++i) {
        appendU32(index, i);
        appendU32(index, 1);
        index.append(ids[i]);
    }
    m_file.stream(name + QStringLiteral(" index"), index, m_content);
    return named(pid, AAFProperty::strongSet, name);
}

void AAFGraph::writeContent(const std::vector<QByteArray>& mobIDs, const std::vector<QByteArray>& essenceIDs)
{
    std::vector<AAFProperty> properties{mobSet(0x1901, QStringLiteral("Mobs-1901"), 0x4401, mobIDs)};
    if (!essenceIDs.empty())
        properties.push_back(mobSet(0x1902, QStringLiteral("EssenceData-1902"), 0x2701, essenceIDs));
    AAFProperty::write(std::move(properties), m_content, m_file);
}

} // namespace tapegrove
