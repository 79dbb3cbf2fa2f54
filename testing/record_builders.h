#pragma once

#include "archive/song_model.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tapegrove::testkit {

// Payloads of the recorder's records, for BackupBuilder::record. Each struct
// holds the fields as the recorder stores them (positions in blocks of 16
// samples, V-Tracks counted from 0) and renders them with bytes():
//
//   const QByteArray image = BackupBuilder()
//       .record("SYSTEM", SystemRecord{{TempoEntry{}}}.bytes())
//       .record("SONG", SongRecord{"DEMO"}.bytes())
//       .record("EVENTLST", EventListRecord{{{1, 1, 0, 100, 0, 1}}}.bytes())
//       .record("MIXER", MixerRecord{}.bytes())
//       .record(takeName(1), takePayload(4))
//       .bytes();
//   const ArchiveImage archive(volumeOf(image));

// SONG: the name at 6 (12 bytes, blank-padded), rate code at 18 (0 = 48 kHz,
// 1 = 44.1 kHz, 2 = 32 kHz), mode at 19 (0 MT1, 1 MT2, 5 MTP). The other bytes
// of the 32-byte payload are zero.
struct SongRecord {
    QString name = {};
    std::uint8_t rateCode = 0;
    std::uint8_t mode = 0;

    QByteArray bytes() const;
};

// One event as EVENTLST stores it; positions in blocks of 16 samples.
struct StoredEvent {
    int track = 1;  // 1-16
    int vtrack = 1; // 1-16
    std::uint32_t start = 0;
    std::uint32_t end = 1;
    std::uint32_t offset = 0;
    std::uint16_t take = 1; // becomes "TAKE%04X"
};

// EVENTLST: the magic, `tableEntries` uninterpreted 64-byte entries, then the
// 256 lists; each event goes to its track's and V-Track's list, in the order
// given here (the reader sorts them).
struct EventListRecord {
    std::vector<StoredEvent> events = {};
    std::uint16_t tableEntries = 0;

    QByteArray bytes() const;
};

// One 16-byte entry of the SYSTEM tempo table; defaults to 120 BPM in 4/4 at bar 1.
struct TempoEntry {
    std::uint32_t rawPosition = 0;
    std::uint32_t rawFraction = 0;
    std::uint16_t bpmTenths = 1200;
    std::uint16_t rawMeasure = 0;
    std::uint16_t beatCode = 19;
    std::uint16_t reserved = 0;
};

// SYSTEM: 862 bytes with up to 50 tempo entries from byte 44 and the count at
// 844 (`count` overrides the number of entries written). The 44-byte prefix
// is `prefix`, zero-padded.
struct SystemRecord {
    std::vector<TempoEntry> entries = {};
    std::optional<std::uint8_t> count = {};
    QByteArray prefix = {};

    QByteArray bytes() const;
};

// MIXER: 20424 bytes. V-Track bytes count from 0 (0 = V-Track 1); flags are
// 1 when set.
struct MixerRecord {
    std::array<std::uint8_t, 16> current{};               // the mix as saved
    std::array<std::uint8_t, 16> links{};                 // stereo-link flag of channels 1-16
    std::uint8_t lastScene = 0;                           // stored scene last used, from 0
    std::array<std::uint8_t, 8> stored{};                 // stored flag of scenes 1-8
    std::array<std::array<std::uint8_t, 16>, 8> scenes{}; // V-Track bytes of scenes 1-8

    QByteArray bytes() const;
};

// COMMENT: the text's bytes as they are (Latin-1, so a test can plant a byte above 127).
QByteArray commentPayload(const QString& text);

// TAKE: `blocks` 32768-byte blocks of `fill` (the audio is never decoded by
// the reader, only sized).
QByteArray takePayload(int blocks, char fill = '\0');

// "TAKE%04X" of a take number, as events name their takes.
QString takeName(int number);

// An in-memory volume of one disc image: no files, no sector map.
ArchiveVolume volumeOf(const QByteArray& image, const QString& url = QStringLiteral("/imagens/CD.ibq"));

} // namespace tapegrove::testkit
