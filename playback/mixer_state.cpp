#include "playback/mixer_state.h"

#include "base/json_fields.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace tapegrove {

namespace {

bool levelValid(const std::optional<float>& decibels)
{
    return !decibels
           || (std::isfinite(*decibels) && *decibels >= MixerState::kMinDecibels
               && *decibels <= MixerState::kMaxDecibels);
}

} // namespace

float MixerChannel::gain() const
{
    if (!decibels)
        return 0.0f;
    // What exactly -96 dB gives: a fader at the bottom mark still passes a
    // trace; only the bottom stop is silent.
    if (std::isnan(*decibels) || *decibels < MixerState::kMinDecibels)
        return 1.5848925e-05f;
    return std::pow(10.0f, std::min(*decibels, MixerState::kMaxDecibels) / 20.0f);
}

bool MixerState::valid() const
{
    if (channels.size() != static_cast<std::size_t>(kChannels))
        return false;
    for (const MixerChannel& channel : channels) {
        if (channel.vtrack < 1 || channel.vtrack > 16)
            return false;
        if (!std::isfinite(channel.pan) || std::fabs(channel.pan) > 1.0f)
            return false;
        if (!levelValid(channel.decibels))
            return false;
    }
    return levelValid(masterDB);
}

MixerState MixerState::initial(const MusicProject& project, const std::optional<MixScene>& scene,
                               const std::set<int>& linked)
{
    MixerState state;
    for (int i = 0; i < kChannels; ++i) {
        MixerChannel& channel = state.channels[static_cast<std::size_t>(i)];
        if (scene) {
            if (static_cast<std::size_t>(i) < scene->vtracks.size())
                channel.vtrack = scene->vtracks[static_cast<std::size_t>(i)];
            continue;
        }
        for (const AudioTrack& track : project.tracks) {
            if (track.track == i + 1) {
                channel.vtrack = track.vtrack;
                break;
            }
        }
    }
    for (const int c : linked) {
        if (c >= 1 && c < kChannels) {
            state.channels[static_cast<std::size_t>(c - 1)].pan = -1.0f;
            state.channels[static_cast<std::size_t>(c)].pan = 1.0f;
        }
    }
    if (scene)
        state.scene = scene->index;
    return state;
}

QJsonObject toJson(const MixerChannel& channel)
{
    QJsonObject object{
        {QStringLiteral("vtrack"), channel.vtrack},
        {QStringLiteral("pan"), static_cast<double>(channel.pan)},
        {QStringLiteral("mute"), channel.mute},
        {QStringLiteral("solo"), channel.solo},
    };
    if (channel.decibels)
        object.insert(QStringLiteral("decibels"), static_cast<double>(*channel.decibels));
    return object;
}

QJsonObject toJson(const MixerState& state)
{
    QJsonArray channels;
    for (const MixerChannel& channel : state.channels)
        channels.append(toJson(channel));
    QJsonObject object{{QStringLiteral("channels"), channels}};
    if (state.masterDB)
        object.insert(QStringLiteral("masterDB"), static_cast<double>(*state.masterDB));
    if (state.scene)
        object.insert(QStringLiteral("scene"), *state.scene);
    return object;
}

MixerChannel mixerChannelFromJson(const QJsonObject& object)
{
    MixerChannel channel;
    channel.vtrack = static_cast<int>(requireInt(object, "vtrack", INT32_MIN, INT32_MAX));
    channel.decibels = optionalFloat(object, "decibels");
    channel.pan = requireFloat(object, "pan");
    channel.mute = requireBool(object, "mute");
    channel.solo = requireBool(object, "solo");
    return channel;
}

MixerState mixerStateFromJson(const QJsonObject& object)
{
    MixerState state;
    state.channels.clear();
    for (const QJsonValue& channel : requireArray(object, "channels"))
        state.channels.push_back(mixerChannelFromJson(requireObject(channel, "channels")));
    state.masterDB = optionalFloat(object, "masterDB");
    const std::optional<std::int64_t> scene = optionalInt(object, "scene", INT32_MIN, INT32_MAX);
    state.scene = scene ? std::optional<int>(static_cast<int>(*scene)) : std::nullopt;
    return state;
}

} // namespace tapegrove
