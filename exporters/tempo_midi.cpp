#include "exporters/tempo_midi.h"

#include "base/exclusive_file.h"
#include "base/file_name_fit.h"
#include "base/number_text.h"
#include "render/audio_exporter.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace tapegrove {

namespace {

// The largest delta time a variable-length quantity of four bytes holds;
// readers accept no more, so positions beyond it are pulled back to it.
constexpr std::int64_t kMaxTick = 0x0FFFFFFF;
constexpr std::int64_t kMaxTempo = 0xFFFFFF; // microseconds per quarter note in three bytes

struct Event {
    std::int64_t tick = 0;
    QByteArray bytes;
};

// Exponent of the entry's denominator; 0 when the denominator is not a
// usable power of two (the reader never hands over such an entry).
int denominatorExponent(const TempoCandidate& entry)
{
    const int power = entry.beatCode >> 3;
    return power >= 0 && power < 63 ? power : 0;
}

QByteArray timeSignature(const TempoCandidate& entry)
{
    QByteArray bytes("\xFF\x58\x04", 3);
    bytes.append(static_cast<char>(entry.numerator()));
    bytes.append(static_cast<char>(denominatorExponent(entry)));
    bytes.append(char(0x18));
    bytes.append(char(0x08));
    return bytes;
}

QByteArray tempo(const TempoCandidate& entry)
{
    std::int64_t micros = kMaxTempo; // a tempo of 0 or less: the slowest one a file can state
    if (entry.bpmTenths > 0) {
        const double exact = std::round(60'000'000.0 / entry.bpm());
        micros = static_cast<std::int64_t>(std::clamp<double>(exact, 1, kMaxTempo));
    }
    QByteArray bytes("\xFF\x51\x03", 3);
    bytes.append(static_cast<char>((micros >> 16) & 0xFF));
    bytes.append(static_cast<char>((micros >> 8) & 0xFF));
    bytes.append(static_cast<char>(micros & 0xFF));
    return bytes;
}

// Ticks of `bars` bars in the meter of `entry`, truncated; 0 for a meter
// without a usable denominator.
std::int64_t barTicks(std::int64_t bars, const TempoCandidate& entry)
{
    const std::int64_t denominator = entry.denominator();
    if (bars <= 0 || denominator <= 0)
        return 0;
    // bars < 2^33 and numerator <= 8, so the product stays far below 2^63.
    return bars * TempoMIDI::ppq * 4 * entry.numerator() / denominator;
}

void appendQuantity(QByteArray& out, std::int64_t value)
{
    char groups[10];
    int count = 0;
    auto rest = static_cast<std::uint64_t>(value);
    do {
        groups[count++] = static_cast<char>(rest & 0x7F);
        rest >>= 7;
    } while (rest != 0);
    while (count > 1)
        out.append(static_cast<char>(groups[--count] | 0x80));
    out.append(groups[0]);
}

void appendBigEndian32(QByteArray& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(static_cast<char>((value >> shift) & 0xFF));
}

// The UTF-8 of `text` cut to at most `limit` bytes, never inside a character.
QByteArray utf8Prefix(const QString& text, qsizetype limit)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= limit)
        return bytes;
    qsizetype cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    bytes.truncate(cut);
    return bytes;
}

} // namespace

std::optional<QByteArray> TempoMIDI::data(const MusicProject& song)
{
    const std::vector<TempoCandidate>& entries = song.metadata.tempoCandidates;
    if (entries.empty())
        return std::nullopt;

    const QByteArray name = utf8Prefix(QStringLiteral("Tempo - ") + song.name, 100);
    std::vector<Event> events;
    events.push_back({0, QByteArray("\xFF\x03", 2) + static_cast<char>(name.size()) + name});
    events.push_back({0, timeSignature(entries.front())});
    events.push_back({0, tempo(entries.front())});

    std::int64_t tick = 0;
    for (std::size_t k = 1; k < entries.size(); ++k) {
        const TempoCandidate& before = entries[k - 1];
        const TempoCandidate& entry = entries[k];
        tick = std::min(kMaxTick, tick + barTicks(entry.measure() - before.measure(), before));
        if (entry.beatCode != before.beatCode)
            events.push_back({tick, timeSignature(entry)});
        if (entry.bpmTenths != before.bpmTenths)
            events.push_back({tick, tempo(entry)});
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.tick < b.tick; });

    QByteArray track;
    std::int64_t previous = 0;
    for (const Event& event : events) {
        appendQuantity(track, event.tick - previous);
        track.append(event.bytes);
        previous = event.tick;
    }
    track.append("\x00\xFF\x2F\x00", 4);

    QByteArray file("MThd\x00\x00\x00\x06\x00\x00\x00\x01", 12);
    file.append(static_cast<char>((ppq >> 8) & 0xFF));
    file.append(static_cast<char>(ppq & 0xFF));
    file.append("MTrk");
    appendBigEndian32(file, static_cast<std::uint32_t>(track.size()));
    file.append(track);
    return file;
}

QString TempoMIDI::fileName(const MusicProject& song)
{
    const QString lead = QStringLiteral("Tempo - ");
    QString base = lead + song.name;
    if (!song.metadata.tempoCandidates.empty())
        base += QStringLiteral(" (") + shortText(song.metadata.tempoCandidates.front().bpm()) + QStringLiteral(" BPM)");
    // The cleaner keeps the lead as it is. The 255-byte fit cuts what follows
    // it, so the song's name keeps at least its first letter.
    const QString safe = AudioExporter::safeName(base);
    return lead + fitFileName(safe.mid(lead.size()), QStringLiteral(".mid"), kMaxFileNameBytes - lead.size());
}

std::optional<QString> TempoMIDI::write(const MusicProject& song, const QString& folder)
{
    const std::optional<QByteArray> bytes = data(song);
    if (!bytes)
        return std::nullopt;
    const QString name = fileName(song);
    const QString path = QDir(folder).filePath(name);
    ExclusiveFile file(folder);
    file.write(*bytes);
    file.commit(path, QStringLiteral("Destino já existe: ") + name + QLatin1Char('.'));
    return path;
}

} // namespace tapegrove
