#include "testing/demo_backup.h"

#include "testing/backup_builder.h"
#include "testing/image_files.h"
#include "testing/rdac_encoder.h"
#include "testing/record_builders.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

namespace tapegrove::testkit {

namespace {

constexpr std::int64_t kPage = 32768;
constexpr std::int64_t kSector = 2048;
constexpr int kSeconds = 8;

// One voice of the demo: a sample value at time t seconds, full scale 1.
using Voice = std::function<double(double t)>;

double envelope(double t, double length)
{
    const double fade = 0.05;
    return std::min({1.0, t / fade, (length - t) / fade, 1.0});
}

Voice tone(double hertz, double level)
{
    return [hertz, level](double t) { return level * std::sin(2 * std::numbers::pi * hertz * t); };
}

// A few harmonics: brighter than a sine, still smooth.
Voice chord(std::vector<double> hertz, double level)
{
    return [hertz, level](double t) {
        double sum = 0;
        for (const double f : hertz)
            sum += std::sin(2 * std::numbers::pi * f * t) + 0.3 * std::sin(4 * std::numbers::pi * f * t);
        return level * sum / (1.3 * static_cast<double>(hertz.size()));
    };
}

// Short decaying clicks on every beat.
Voice beat(double bpm, double level)
{
    return [bpm, level](double t) {
        const double period = 60.0 / bpm;
        const double since = std::fmod(t, period);
        return level * std::exp(-since * 40) * std::sin(2 * std::numbers::pi * 1000 * since);
    };
}

// Bass notes walking through a bar of four.
Voice bassLine(double bpm, double level)
{
    return [bpm, level](double t) {
        static const double notes[] = {55.0, 65.41, 73.42, 82.41};
        const int beatIndex = static_cast<int>(t * bpm / 60.0) % 4;
        return level * std::sin(2 * std::numbers::pi * notes[beatIndex] * t);
    };
}

QByteArray take(int mode, int rate, double seconds, const Voice& voice)
{
    // Depth 0 stores every sample on its own: any waveform fits.
    const RdacEncoder encoder(mode, 30);
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<std::int32_t> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        samples[i] = static_cast<std::int32_t>(std::lround(28000 * envelope(t, seconds) * voice(t)));
    }
    return encoder.take(samples);
}

// Blocks of 16 samples, as event lists count.
std::uint32_t blocks(double seconds, int rate)
{
    return static_cast<std::uint32_t>(seconds * rate / 16);
}

// Where the next record's contents will start.
std::int64_t nextPayload(const BackupBuilder& builder)
{
    return (builder.size() + kPage - 1) / kPage * kPage + kPage;
}

} // namespace

QString writeDemoBackup(const QString& folder)
{
    BackupBuilder backup;

    // "DEMO BALADA": MT1, 44.1 kHz, 96 BPM in 4/4; tracks 1 and 2 a linked pair.
    {
        const int mode = RdacEncoder::kMt1;
        const int rate = 44100;
        const std::uint32_t length = blocks(kSeconds, rate);
        TempoEntry tempo;
        tempo.bpmTenths = 960;
        MixerRecord mixer;
        mixer.links[0] = mixer.links[1] = 1;
        mixer.stored[0] = mixer.stored[1] = 1;
        mixer.scenes[1][2] = 1; // scene 2: the second bass take on track 3
        mixer.lastScene = 1;
        backup.record(QStringLiteral("SYSTEM"), SystemRecord{{tempo}}.bytes())
            .record(QStringLiteral("SONG"), SongRecord{QStringLiteral("DEMO BALADA"), 1, 0}.bytes())
            .record(QStringLiteral("EVENTLST"), EventListRecord{{
                                                                    {1, 1, 0, length, 0, 1},
                                                                    {2, 1, 0, length, 0, 2},
                                                                    {3, 1, 0, length, 0, 3},
                                                                    {3, 2, 0, length / 2, 0, 4},
                                                                    {4, 1, 0, length, 0, 5},
                                                                }}
                                                    .bytes())
            .record(QStringLiteral("MIXER"), mixer.bytes())
            .record(takeName(1), take(mode, rate, kSeconds, chord({261.63, 329.63}, 0.5)))
            .record(takeName(2), take(mode, rate, kSeconds, chord({392.0, 493.88}, 0.5)))
            .record(takeName(3), take(mode, rate, kSeconds, bassLine(96, 0.7)))
            .record(takeName(4), take(mode, rate, kSeconds / 2.0, tone(110, 0.6)))
            .record(takeName(5), take(mode, rate, kSeconds, beat(96, 0.8)));
    }

    // "DEMO ROCK": MT2, 48 kHz, 120 BPM then 3/4 from bar 3; a stretch of
    // track 1's take is unreadable.
    std::vector<std::int64_t> bad;
    {
        const int mode = RdacEncoder::kMt2;
        const int rate = 48000;
        const std::uint32_t length = blocks(kSeconds, rate);
        TempoEntry first;
        TempoEntry later;
        later.rawMeasure = 2;
        later.beatCode = 18; // 3/4
        backup.record(QStringLiteral("SYSTEM"), SystemRecord{{first, later}}.bytes())
            .record(QStringLiteral("SONG"), SongRecord{QStringLiteral("DEMO ROCK"), 0, 1}.bytes())
            .record(QStringLiteral("EVENTLST"), EventListRecord{{
                                                                    {1, 1, 0, length, 0, 6},
                                                                    {2, 1, blocks(1, rate), length, 0, 7},
                                                                    {5, 1, 0, length, 0, 8},
                                                                }}
                                                    .bytes())
            .record(QStringLiteral("MIXER"), MixerRecord{}.bytes());
        // About a second into the take: 16 sectors (MT2 stores 16 samples in 12 bytes).
        const std::int64_t damaged = nextPayload(backup) + std::int64_t{rate} * 12 / 16;
        for (std::int64_t s = 0; s < 16; ++s)
            bad.push_back(damaged / kSector + s);
        backup.record(takeName(6), take(mode, rate, kSeconds, chord({196.0, 246.94, 293.66}, 0.6)))
            .record(takeName(7), take(mode, rate, kSeconds - 1, tone(440, 0.4)))
            .record(takeName(8), take(mode, rate, kSeconds, beat(120, 0.8)));
    }

    return writeImage(folder, backup.bytes(), ImageFile{ImageKind::IsoBuster, QStringLiteral("CD"), bad});
}

} // namespace tapegrove::testkit
