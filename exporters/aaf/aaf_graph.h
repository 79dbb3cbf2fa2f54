#pragma once

// AAF objects laid out as Compound File storages: each object a storage with
// a "properties" stream, owned objects as child storages, vectors and sets as
// numbered storages with an index stream, weak references as dictionary keys.

#include "exporters/aaf/aaf_wave.h"
#include "exporters/aaf/compound_file.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tapegrove {

// Where an export's random identifiers and its time stamp come from; tests
// inject both so that the same input gives the same bytes.
struct AAFIdentity {
    std::function<QUuid()> uuid;
    QDateTime now;

    // Random UUIDs and the current time.
    static AAFIdentity current();
};

// One property value ready to be written.
struct AAFProperty {
    std::uint16_t pid = 0;
    std::uint16_t form = 0;
    QByteArray value;

    static constexpr std::uint16_t simple = 0x82;
    static constexpr std::uint16_t strongReference = 0x22;
    static constexpr std::uint16_t strongVector = 0x32;
    static constexpr std::uint16_t strongSet = 0x3A;
    static constexpr std::uint16_t weakReference = 0x02;
    static constexpr std::uint16_t dataStream = 0x42;

    // Adds the "properties" stream of `properties` under `storage`, sorted by
    // pid. Throws AAFError::propertyTooLarge for a value beyond 65535 bytes.
    static void write(std::vector<AAFProperty> properties, int storage, AAFCompoundFile& file);
};

// What a slot or a sequence holds.
struct AAFSegment {
    enum class Kind { clip, filler, sequence };
    Kind kind = Kind::filler;
    std::int64_t length = 0;
    QByteArray sourceID = QByteArray(32, '\0'); // clip
    std::uint32_t sourceSlot = 0;               // clip
    std::vector<AAFSegment> components;         // sequence

    static AAFSegment clip(std::int64_t length, QByteArray sourceID, std::uint32_t sourceSlot);
    static AAFSegment filler(std::int64_t length);
    static AAFSegment sequence(std::int64_t length, std::vector<AAFSegment> components);
};

struct AAFSlot {
    std::optional<QString> name;
    std::optional<std::uint32_t> physical;
    AAFSegment segment;
};

class AAFGraph {
public:
    // Creates the Header and ContentStorage storages and fixes the edit rate
    // and the time stamp of the whole file.
    AAFGraph(AAFCompoundFile& file, std::int32_t rate, AAFIdentity identity);

    // A basic UMID whose material number is `uuid` in AUID byte order.
    static QByteArray mobID(const QUuid& uuid);
    QByteArray mobID() const { return mobID(m_identity.uuid()); }

    void writeHeader();
    void writeMob(int mob, const QString& name, const QByteArray& id, const std::vector<AAFSlot>& mobSlots,
                  std::vector<AAFProperty> extra);
    void writeSegment(const AAFSegment& segment, const QString& name, int parent);
    AAFProperty writePCMDescriptor(int mob, const AAFWave& wave, std::int32_t sampleRate);
    AAFProperty writeWaveDescriptor(int mob, const QString& wavPath, const AAFWave& wave);
    void writeEssence(AAFPCM pcm, const QByteArray& sourceID, std::uint64_t index);
    void writeContent(const std::vector<QByteArray>& mobIDs, const std::vector<QByteArray>& essenceIDs);
    AAFProperty mobSet(std::uint16_t pid, const QString& name, std::uint16_t keyPID,
                       const std::vector<QByteArray>& ids);

    int header() const { return m_header; }
    int content() const { return m_content; }
    const QByteArray& timestamp() const { return m_timestamp; }

    // "N{i}" with i in lower-case hexadecimal.
    static QString elementName(const QString& collection, std::uint64_t index);
    // The index stream of a vector of n elements.
    static QByteArray vectorIndex(std::uint32_t n);
    // The "file://" URL text of a locator; empty when the path cannot be encoded.
    static QString locatorURL(const QString& path);

private:
    AAFCompoundFile& m_file;
    AAFIdentity m_identity;
    QByteArray m_rate;
    QByteArray m_timestamp;
    int m_header = 0;
    int m_content = 0;
};

} // namespace tapegrove
