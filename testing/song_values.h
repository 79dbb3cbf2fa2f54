#pragma once

#include "archive/song_model.h"
#include "testing/qt_printers.h"

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace tapegrove::testkit {

// Small builders of song values for model tests.

inline AudioEvent event(std::int64_t start, std::int64_t end, std::int64_t offset, const QString& take)
{
    return AudioEvent{start, end, offset, take};
}

inline AudioTrack vtrack(int track, int number, std::vector<AudioEvent> events)
{
    return AudioTrack{track, number, std::move(events), std::nullopt};
}

// A song with the given V-Tracks and TAKE records of the given sizes in 32768-byte pages.
inline MusicProject song(const QString& id, std::vector<AudioTrack> tracks,
                         std::initializer_list<std::pair<QString, std::int64_t>> takePages = {})
{
    MusicProject project;
    project.id = id;
    project.name = QStringLiteral("SONG ") + id;
    project.sampleRate = 44100;
    project.mode = 0;
    project.tracks = std::move(tracks);
    for (const auto& [name, pages] : takePages)
        project.takes.emplace(name, ArchiveRecord{name, 0, 32768, pages * 32768});
    return project;
}

// One tempo entry as the reader hands it over: bar counted from 0, beat code
// (numerator - 1) | log2(denominator) << 3.
inline TempoCandidate tempoEntry(int bpmTenths, int rawMeasure, int beatCode)
{
    TempoCandidate candidate;
    candidate.bpmTenths = bpmTenths;
    candidate.rawMeasure = rawMeasure;
    candidate.beatCode = beatCode;
    return candidate;
}

} // namespace tapegrove::testkit
