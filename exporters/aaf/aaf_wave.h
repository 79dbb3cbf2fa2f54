#pragma once

// The WAV handling the AAF writer needs: checking a track's WAV against the
// track, splitting a stereo WAV into two mono files, and streaming one channel.

#include "exporters/aaf/aaf_types.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace tapegrove {

// A WAV that passed the checks.
struct AAFWave {
    int width = 0;              // bytes per sample, 2 or 3
    std::int64_t frames = 0;    // whole frames in the data chunk
    std::uint64_t dataOffset{}; // file offset of the first sample
    QByteArray summary;         // RIFF header + fmt chunk header + fmt body

    // Checks the track's WAV (its source, channels and frames) against the
    // track and the export's rate. Throws AAFError::invalidWave with the
    // track's URL, or ArchiveError when the file cannot be read.
    static AAFWave read(const AAFTrack& track, std::int32_t rate);

    // Writes one mono WAV per destination (channel 0, then 1) from the
    // two-channel WAV this describes. Every destination is created without
    // replacing anything; each is appended to `created` as soon as it exists.
    // Throws AAFNameTaken (nothing of this call left behind) when a
    // destination appeared since it was chosen.
    std::vector<std::pair<QString, AAFWave>> split(const QString& source, std::int32_t rate,
                                                   const std::vector<QString>& destinations,
                                                   std::vector<QString>& created,
                                                   const AAFCancelCheck& cancelled) const;
};

// A destination name that another file took first; the caller picks the next.
class AAFNameTaken : public std::exception {
public:
    const char* what() const noexcept override { return "name taken"; }
};

// One channel of a WAV as a source of mono PCM: wave.width × wave.frames bytes.
struct AAFPCM {
    QString source;         // the WAV file
    AAFWave wave;           // its description
    int sourceChannels = 1; // channels interleaved in the file
    int channel = 0;        // the channel to extract

    std::uint64_t byteCount() const
    {
        return static_cast<std::uint64_t>(wave.width) * static_cast<std::uint64_t>(wave.frames);
    }

    // Hands the channel to `sink` in blocks of at most 32768 frames, polling
    // `cancelled` before each. A file that ends early throws invalidWave.
    void read(const AAFCancelCheck& cancelled, const std::function<void(QByteArrayView)>& sink) const;
};

} // namespace tapegrove
