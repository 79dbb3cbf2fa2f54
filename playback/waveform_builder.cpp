#include "playback/waveform_builder.h"

#include "base/app_folders.h"
#include "playback/binary_plist.h"

#include <QDir>

#include <algorithm>

namespace tapegrove {

std::int64_t WaveformBuilder::samplesPerBin(const MusicProject& project)
{
    const std::int64_t normal = project.sampleRate < binsPerSecond ? 1 : project.sampleRate / binsPerSecond;
    // Event positions stay below 2^36 and a song has at most 256 V-Tracks,
    // so these sums cannot overflow.
    std::int64_t bins = 0;
    std::int64_t frames = 0;
    std::int64_t overviews = 0;
    for (const AudioTrack& track : project.tracks) {
        const std::int64_t start = track.start();
        const std::int64_t end = track.end();
        if (end <= start)
            continue;
        bins += binCount(start, end, normal);
        frames += end - start;
        ++overviews;
    }
    if (bins <= maxSongBins)
        return normal;
    // An overview of n frames takes at most n / s + 2 bins. A whole multiple
    // of the normal bin keeps each coarse bin a whole number of slices.
    const std::int64_t room = std::max<std::int64_t>(maxSongBins - 2 * overviews, 1);
    const std::int64_t needed = (frames + room - 1) / room;
    return (needed + normal - 1) / normal * normal;
}

std::int64_t WaveformBuilder::binCount(std::int64_t start, std::int64_t end, std::int64_t samplesPerBin)
{
    return end > start ? (end - 1) / samplesPerBin - start / samplesPerBin + 1 : 0;
}

QString WaveformBuilder::folder()
{
    return AppFolders::cache() + QStringLiteral("/ondas");
}

QString WaveformBuilder::cacheURL(const MusicProject& project)
{
    return folder() + QStringLiteral("/v1-") + project.id + QStringLiteral(".plist");
}

std::uint8_t WaveformBuilder::peakByte(float peak)
{
    const float scaled = peak * 255.0f + 0.5f;
    if (scaled >= 255.0f)
        return 255;
    if (!(scaled > 0.0f)) // NaN too
        return 0;
    return static_cast<std::uint8_t>(scaled);
}

QByteArray WaveformBuilder::encodeCache(const Waves& waves)
{
    std::vector<std::pair<QString, PlistValue>> entries;
    entries.reserve(waves.size());
    for (const auto& [id, wave] : waves) {
        entries.emplace_back(id, PlistValue::dictionary(
                                     {{QStringLiteral("bins"),
                                       PlistValue::fromData(QByteArray(reinterpret_cast<const char*>(wave.bins.data()),
                                                                       static_cast<qsizetype>(wave.bins.size())))},
                                      {QStringLiteral("first"), PlistValue::fromInteger(wave.first)}}));
    }
    return BinaryPlist::encode(PlistValue::dictionary(std::move(entries)));
}

std::optional<WaveformBuilder::Waves> WaveformBuilder::decodeCache(QByteArrayView bytes)
{
    PlistValue top;
    try {
        top = BinaryPlist::decode(bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (top.kind != PlistValue::Kind::Dictionary)
        return std::nullopt;
    Waves waves;
    for (const auto& [id, entry] : top.entries) {
        if (entry.kind != PlistValue::Kind::Dictionary)
            return std::nullopt;
        const PlistValue* first = entry.find(QStringLiteral("first"));
        const PlistValue* bins = entry.find(QStringLiteral("bins"));
        if (!first || first->kind != PlistValue::Kind::Integer || !bins || bins->kind != PlistValue::Kind::Data)
            return std::nullopt;
        TrackWave wave;
        wave.first = first->integer;
        wave.bins.assign(reinterpret_cast<const std::uint8_t*>(bins->data.constData()),
                         reinterpret_cast<const std::uint8_t*>(bins->data.constData()) + bins->data.size());
        if (!waves.emplace(id, std::move(wave)).second)
            return std::nullopt; // the same key twice is no dictionary of ours
    }
    return waves;
}

} // namespace tapegrove
