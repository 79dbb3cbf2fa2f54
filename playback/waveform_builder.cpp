#include "playback/waveform_builder.h"

#include "base/app_folders.h"
#include "playback/binary_plist.h"

#include <QDir>

#include <algorithm>

namespace tapegrove {

std::int64_t WaveformBuilder::samplesPerBin(const MusicProject& project)
{
    return project.sampleRate < binsPerSecond ? 1 : project.sampleRate / binsPerSecond;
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
