// The content fingerprint by which repeated songs are recognised.
#include "model/tapegrove_model.h"

#include <cstdint>

namespace tapegrove {

namespace {

// 64-bit FNV-1a; strings carry their length so that field boundaries count.
class Fingerprint {
public:
    void add(std::int64_t value)
    {
        for (int i = 0; i < 8; ++i)
            addByte(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
    }
    void add(const QString& text)
    {
        add(static_cast<std::int64_t>(text.size()));
        for (const QChar c : text) {
            addByte(static_cast<std::uint8_t>(c.unicode() & 0xFF));
            addByte(static_cast<std::uint8_t>(c.unicode() >> 8));
        }
    }
    std::int64_t value() const { return static_cast<std::int64_t>(m_hash); }

private:
    void addByte(std::uint8_t byte)
    {
        m_hash ^= byte;
        m_hash *= 0x100000001b3ULL;
    }
    std::uint64_t m_hash = 0xcbf29ce484222325ULL;
};

} // namespace

QString TapegroveModel::fingerprint(const MusicProject& project)
{
    Fingerprint hash;
    hash.add(project.vsName.isEmpty() ? project.name : project.vsName);
    hash.add(project.mode);
    hash.add(project.sampleRate);
    for (const AudioTrack& track : project.tracks) {
        hash.add(track.id());
        for (const AudioEvent& event : track.events) {
            hash.add(event.start);
            hash.add(event.end);
            hash.add(event.offset);
            hash.add(event.take);
        }
    }
    return QString::number(hash.value());
}

} // namespace tapegrove
