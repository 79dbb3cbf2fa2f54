#include "render/wav_export.h"
#include "render/audio_exporter.h"
#include "render/export_result.h"
#include "render/integrity.h"

#include "base/errors.h"
#include "testing/error_text.h"
#include "testing/synthetic_song.h"
#include "testing/wav_probe.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::errorOf;
using testkit::littleEndian;
using testkit::randomTakePayload;
using testkit::SongBuilder;
using testkit::StoredEvent;
using testkit::SyntheticSong;
using testkit::takeName;

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QJsonObject readJson(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
}

const AudioTrack& trackNumbered(const MusicProject& project, int track)
{
    for (const AudioTrack& candidate : project.tracks) {
        if (candidate.track == track)
            return candidate;
    }
    throw std::logic_error("no such track");
}

QString effectsNote()
{
    return QStringLiteral("Efeitos, automação e fades não são reproduzidos.");
}
QString modeNote()
{
    return QStringLiteral("Modo ainda sem confirmação auditiva do usuário.");
}
QString clampNote()
{
    return QStringLiteral(" amostra(s) fora da faixa na decodificação — possível backup corrompido pelo VS.");
}

class MonoExportTest : public ::testing::TestWithParam<int> {
protected:
    int mode() const { return GetParam(); }
    int width() const { return mode() == 5 ? 3 : 2; }

    // Track 3 / V-Track 12 plays take 1 over [48000, 64000).
    SyntheticSong song(bool tempo) const
    {
        SongBuilder builder(static_cast<std::uint8_t>(mode()));
        builder.take(1, randomTakePayload(1, 3)).event(StoredEvent{3, 12, 3000, 4000, 0, 1});
        if (tempo)
            builder.tempo(testkit::TempoEntry{});
        return builder.build();
    }

    QTemporaryDir m_dir;
    QString folder() const { return m_dir.path(); }
};

TEST_P(MonoExportTest, WritesWavAndDescriptionFromTimelineZero)
{
    const SyntheticSong s = song(true);
    AudioTrack track = s.project.tracks.at(0);
    track.name = QStringLiteral("Baixo");
    const QString wav = AudioExporter::exportTrack(*s.image, s.project, track, folder(), true);
    EXPECT_EQ(wav, QDir(folder()).filePath(QStringLiteral("Track03_VTrack12.wav")));
    EXPECT_EQ(entries(folder()),
              (QStringList{QStringLiteral("Track03_VTrack12.json"), QStringLiteral("Track03_VTrack12.wav")}));

    const testkit::WavReport report = testkit::inspectWav(wav);
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    EXPECT_EQ(report.chunkOrder, (QStringList{QStringLiteral("fmt "), QStringLiteral("bext"), QStringLiteral("acid"),
                                              QStringLiteral("data")}));
    EXPECT_EQ(report.channels, 1);
    EXPECT_EQ(report.sampleRate, 48000);
    EXPECT_EQ(report.sampleWidth, width());
    EXPECT_EQ(report.frames, 64000);
    EXPECT_EQ(report.soxiBits, 8 * width());
    EXPECT_EQ(report.soxiSamples, 64000);
    EXPECT_EQ(report.soxiEncoding, QStringLiteral("Signed Integer PCM"));
    // 48000 frames of leading silence, then the take from its first sample.
    EXPECT_EQ(report.frameBytes.left(48000 * width()), QByteArray(48000 * width(), '\0'));
    EXPECT_EQ(report.frameBytes.mid(48000 * width()), s.decodedTake(takeName(1)).left(16000 * width()));

    const QByteArray bext = report.chunks.value(QStringLiteral("bext"));
    EXPECT_EQ(bext.left(256), QByteArray("DEMO - Track 03 V-Track 12 - Baixo").leftJustified(256, '\0'));
    EXPECT_EQ(littleEndian(bext, 338, 8), 0u); // TimeReference
    const QByteArray acid = report.chunks.value(QStringLiteral("acid"));
    EXPECT_EQ(littleEndian(acid, 12, 4), 2u); // 120 BPM over 1.33 s in 4/4
    EXPECT_EQ(littleEndian(acid, 16, 2), 4u);
    EXPECT_EQ(littleEndian(acid, 18, 2), 4u);

    const QJsonObject json = readJson(QDir(folder()).filePath(QStringLiteral("Track03_VTrack12.json")));
    const ExportResult result = exportResultFromJson(json);
    EXPECT_EQ(result.project, QStringLiteral("DEMO"));
    EXPECT_EQ(result.mode, s.project.modeName());
    EXPECT_EQ(result.sampleRate, 48000);
    EXPECT_EQ(result.bitDepth, 8 * width());
    EXPECT_EQ(result.source, s.image->url());
    EXPECT_EQ(result.sourceSHA256, s.image->digest());
    EXPECT_EQ(result.track, track);
    EXPECT_EQ(result.timelineOrigin, 0);
    EXPECT_EQ(result.samples, 64000);
    EXPECT_EQ(result.metadata, s.project.metadata);
    QStringList warnings{s.image->warning(), effectsNote()};
    if (mode() != 1)
        warnings << modeNote();
    std::size_t clamped = 0;
    s.decodedTake(takeName(1), 16000, &clamped);
    if (clamped > 0)
        warnings << QString::number(clamped)
                        + QStringLiteral(
                            " amostra(s) fora da faixa na decodificação — possível backup corrompido pelo VS.");
    EXPECT_EQ(result.warnings, warnings);
}

TEST_P(MonoExportTest, StartsAtTheFirstEventWithoutLeadingSilence)
{
    const SyntheticSong s = song(false);
    const QString reports = QDir(folder()).filePath(QStringLiteral("relatorios"));
    ASSERT_TRUE(QDir().mkpath(reports));
    const QString wav = AudioExporter::exportTrack(
        *s.image, s.project, s.project.tracks.at(0), folder(), false, QStringLiteral("baixo"), reports,
        {{QStringLiteral("project"), QStringLiteral("Outro")}, {QStringLiteral("grupo"), QStringLiteral("Base")}});
    const testkit::WavReport report = testkit::inspectWav(wav);
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    EXPECT_EQ(report.chunkOrder, (QStringList{QStringLiteral("fmt "), QStringLiteral("bext"), QStringLiteral("data")}));
    EXPECT_EQ(report.frames, 16000);
    EXPECT_EQ(report.frameBytes, s.decodedTake(takeName(1)).left(16000 * width()));
    EXPECT_EQ(littleEndian(report.chunks.value(QStringLiteral("bext")), 338, 8), 48000u);

    const QJsonObject json = readJson(QDir(reports).filePath(QStringLiteral("baixo.json")));
    EXPECT_EQ(json.value(QStringLiteral("timelineOrigin")).toInteger(), 48000);
    EXPECT_EQ(json.value(QStringLiteral("project")).toString(), QStringLiteral("Outro"));
    EXPECT_EQ(json.value(QStringLiteral("grupo")).toString(), QStringLiteral("Base"));
    EXPECT_FALSE(QFile::exists(QDir(folder()).filePath(QStringLiteral("baixo.json"))));
}

INSTANTIATE_TEST_SUITE_P(Modes, MonoExportTest, ::testing::Values(0, 1, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? "MT1" : info.param == 1 ? "MT2" : "MTP";
                         });

class ExportFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_song = SongBuilder(1).take(1, randomTakePayload(1, 9)).event(StoredEvent{1, 1, 10, 20, 0, 1}).build();
    }
    const AudioTrack& track() const { return m_song.project.tracks.at(0); }
    QString path(const char* name) const { return QDir(m_dir.path()).filePath(QString::fromLatin1(name)); }
    void plant(const char* name) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    QString exportTo(const QString& base, const InfoCollector& collect = {}, const CancelCheck& cancelled = {})
    {
        return AudioExporter::exportTrack(*m_song.image, m_song.project, track(), m_dir.path(), true, base,
                                          std::nullopt, {}, collect, cancelled);
    }

    SyntheticSong m_song;
    QTemporaryDir m_dir;
};

TEST_F(ExportFilesTest, RefusesExistingTargetsAndLeavesThemAlone)
{
    plant("a.wav");
    EXPECT_EQ(errorOf([&] { exportTo(QStringLiteral("a")); }), QStringLiteral("Destino já existe: a."));
    plant("b.json");
    EXPECT_EQ(errorOf([&] { exportTo(QStringLiteral("b")); }), QStringLiteral("Destino já existe: b."));
    EXPECT_EQ(entries(m_dir.path()), (QStringList{QStringLiteral("a.wav"), QStringLiteral("b.json")}));
    QFile old(path("a.wav"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));

    // A sidecar on disk does not matter when the caller collects the description.
    QByteArray collected;
    exportTo(QStringLiteral("b"), [&](const QByteArray& json) { collected = json; });
    EXPECT_EQ(QJsonDocument::fromJson(collected).object().value(QStringLiteral("samples")).toInteger(), 320);
    EXPECT_EQ(entries(m_dir.path()),
              (QStringList{QStringLiteral("a.wav"), QStringLiteral("b.json"), QStringLiteral("b.wav")}));

    // Names that are not plain file names never reach the file system.
    for (const QString& bad :
         {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("x/y"), QStringLiteral("../fora")})
        EXPECT_EQ(errorOf([&] { exportTo(bad); }),
                  QStringLiteral("Nome de arquivo inválido: ") + bad + QLatin1Char('.'));
}

TEST_F(ExportFilesTest, CancellationAndLateFailuresLeaveNothingBehind)
{
    // Cancelled while laying out (before the event), at the last poll before
    // writing, or while writing (its temporary file goes too).
    for (const int stopAt : {1, 2, 3}) {
        int polls = 0;
        EXPECT_THROW(exportTo(QStringLiteral("c"), {}, [&] { return ++polls == stopAt; }), CancellationError);
        EXPECT_EQ(polls, stopAt);
        EXPECT_TRUE(entries(m_dir.path()).isEmpty());
    }

    // The WAV appears while the export runs: the sidecar it wrote goes again,
    // and so does its temporary file.
    int polls = 0;
    EXPECT_EQ(errorOf([&] {
                  exportTo(QStringLiteral("d"), {}, [&] {
                      if (++polls == 2)
                          plant("d.wav");
                      return false;
                  });
              }),
              QStringLiteral("Destino já existe: d."));
    EXPECT_EQ(entries(m_dir.path()), QStringList{QStringLiteral("d.wav")});

    // A description the caller cannot take: the WAV stays, nothing else.
    EXPECT_THROW(exportTo(QStringLiteral("e"), [](const QByteArray&) { throw CancellationError(); }),
                 CancellationError);
    EXPECT_EQ(entries(m_dir.path()), (QStringList{QStringLiteral("d.wav"), QStringLiteral("e.wav")}));
}

TEST_F(ExportFilesTest, RefusesUnsupportedModesAndOversizedFiles)
{
    MusicProject mode3 = m_song.project;
    mode3.mode = 3;
    EXPECT_EQ(errorOf([&] { AudioExporter::exportTrack(*m_song.image, mode3, track(), m_dir.path(), true); }),
              QStringLiteral("Modo Não suportado (3) não suportado."));

    const QString tooLarge = QStringLiteral("WAV ultrapassa o limite RIFF de 4 GB.");
    const AudioTrack empty{1, 1, {}, std::nullopt};
    EXPECT_EQ(errorOf([&] { AudioExporter::exportTrack(*m_song.image, m_song.project, empty, m_dir.path(), true); }),
              tooLarge);
    const AudioTrack huge{1, 1, {AudioEvent{0, 2147483325, 0, takeName(1)}}, std::nullopt};
    EXPECT_EQ(errorOf([&] { AudioExporter::exportTrack(*m_song.image, m_song.project, huge, m_dir.path(), true); }),
              tooLarge);
    EXPECT_TRUE(entries(m_dir.path()).isEmpty());

    // The limits themselves: RIFF size = channels × width × frames + 646 (+ 32 with a tempo).
    const struct {
        std::int64_t frames;
        int channels;
        int width;
        bool tempo;
        bool fits;
    } limits[] = {
        {2147483324, 1, 2, false, true}, {2147483325, 1, 2, false, false}, {1431655539, 1, 3, true, true},
        {1431655540, 1, 3, true, false}, {715827774, 2, 3, false, true},   {715827775, 2, 3, false, false},
        {715827769, 2, 3, true, true},   {715827770, 2, 3, true, false},   {1, 1, 2, false, true},
        {0, 1, 2, false, false},         {-5, 2, 2, true, false},
    };
    for (const auto& l : limits) {
        EXPECT_EQ(errorOf([&] { WavExport::checkSize(l.frames, l.channels, l.width, l.tempo); }) == tooLarge, !l.fits)
            << l.frames;
    }
}

TEST(ExportWarningsTest, DamageAndClampsAreReported)
{
    // Take 2 is missing: its event is silent and listed.
    const SyntheticSong s = SongBuilder(5, 1)
                                .take(1, randomTakePayload(1, 17))
                                .event(StoredEvent{2, 1, 0, 1000, 0, 1})
                                .event(StoredEvent{2, 1, 2000, 2100, 0, 2})
                                .build();
    QTemporaryDir dir;
    QByteArray collected;
    AudioExporter::exportTrack(*s.image, s.project, s.project.tracks.at(0), dir.path(), true, std::nullopt,
                               std::nullopt, {}, [&](const QByteArray& json) { collected = json; });
    const ExportResult result = exportResultFromJson(QJsonDocument::fromJson(collected).object());
    std::size_t clamped = 0;
    s.decodedTake(takeName(1), 16000, &clamped);
    QStringList expected{s.image->warning(), effectsNote(), modeNote(),
                         QStringLiteral("Trechos danificados silenciados: 0:00.73–0:00.76")};
    if (clamped > 0)
        expected << QString::number(clamped) + clampNote();
    EXPECT_EQ(result.warnings, expected);
    EXPECT_EQ(result.sampleRate, 44100);
    EXPECT_EQ(result.bitDepth, 24);
}

TEST(ExportWarningsTest, OrderAndConditions)
{
    const SyntheticSong mt2 = SongBuilder(1).build();
    const QString stereo =
        QStringLiteral("Par estéreo pelo Stereo Link do mixer: pista 15 = esquerda, pista 16 = direita.");
    // MT2 without damage or clamps: two warnings; the stereo note comes third.
    EXPECT_EQ(WavExport::warnings(*mt2.image, mt2.project, QString(), {}, 0),
              (QStringList{mt2.image->warning(), effectsNote()}));
    // Clamp counts of the two channels are summed by the caller: 3 + 4.
    EXPECT_EQ(WavExport::warnings(*mt2.image, mt2.project, stereo, {{0, 48000}}, 7),
              (QStringList{mt2.image->warning(), effectsNote(), stereo,
                           QStringLiteral("Trechos danificados silenciados: 0:00.00–0:01.00"),
                           QStringLiteral("7") + clampNote()}));
    MusicProject mt1 = mt2.project;
    mt1.mode = 0;
    EXPECT_EQ(WavExport::warnings(*mt2.image, mt1, QString(), {}, 1),
              (QStringList{mt2.image->warning(), effectsNote(), modeNote(), QStringLiteral("1") + clampNote()}));
}

class PairExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Left (track 15) plays [10000, 20000), right (track 16) [12000, 30000),
        // plus a missing take on each, overlapping in time.
        m_song = SongBuilder(0)
                     .take(1, randomTakePayload(1, 31))
                     .take(2, randomTakePayload(1, 32))
                     .event(StoredEvent{15, 1, 625, 1250, 0, 1})
                     .event(StoredEvent{15, 1, 1300, 1400, 0, 7})
                     .event(StoredEvent{16, 1, 750, 1875, 0, 2})
                     .event(StoredEvent{16, 1, 1350, 1450, 0, 8})
                     .build();
    }
    const AudioTrack& left() const { return trackNumbered(m_song.project, 15); }
    const AudioTrack& right() const { return trackNumbered(m_song.project, 16); }

    QByteArray interleaved(const AudioTrack& first, const AudioTrack& second) const
    {
        const QByteArray a =
            AudioExporter::renderMono(*m_song.image, m_song.project, first, 10000, 20000).pcm().toByteArray();
        const QByteArray b =
            AudioExporter::renderMono(*m_song.image, m_song.project, second, 10000, 20000).pcm().toByteArray();
        QByteArray frames;
        for (qsizetype i = 0; i < 20000; ++i)
            frames += a.mid(i * 2, 2) + b.mid(i * 2, 2);
        return frames;
    }

    SyntheticSong m_song;
    QTemporaryDir m_dir;
};

TEST_F(PairExportTest, InterleavesTheTwoTracksFromTheirFirstEvent)
{
    AudioTrack named = left();
    named.name = QStringLiteral("Teclado");
    const QString wav = AudioExporter::exportPair(*m_song.image, m_song.project, named, right(), m_dir.path(), false,
                                                  QStringLiteral("par"));
    const testkit::WavReport report = testkit::inspectWav(wav);
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    EXPECT_EQ(report.channels, 2);
    EXPECT_EQ(report.soxiChannels, 2);
    EXPECT_EQ(report.frames, 20000);
    EXPECT_EQ(report.frameBytes, interleaved(left(), right()));
    // The left channel is silent from 10000 samples on, the right one for its first 2000.
    const QByteArray bext = report.chunks.value(QStringLiteral("bext"));
    EXPECT_EQ(bext.left(256), QByteArray("DEMO - Tracks 15/16 V-Track 01 - Teclado").leftJustified(256, '\0'));
    EXPECT_EQ(littleEndian(bext, 338, 8), 10000u);

    const PairExportResult result =
        pairExportResultFromJson(readJson(QDir(m_dir.path()).filePath(QStringLiteral("par.json"))));
    EXPECT_EQ(result.left, named);
    EXPECT_EQ(result.right, right());
    EXPECT_EQ(result.timelineOrigin, 10000);
    EXPECT_EQ(result.samples, 20000);
    ASSERT_GE(result.warnings.size(), 5);
    EXPECT_EQ(
        result.warnings.mid(0, 5),
        (QStringList{m_song.image->warning(), effectsNote(),
                     QStringLiteral("Par estéreo pelo Stereo Link do mixer: pista 15 = esquerda, pista 16 = direita."),
                     modeNote(),
                     // [20800, 22400) on the left and [21600, 23200) on the right, listed once.
                     QStringLiteral("Trechos danificados silenciados: 0:00.43–0:00.48")}));
    std::size_t leftClamps = 0;
    std::size_t rightClamps = 0;
    m_song.decodedTake(takeName(1), 10000, &leftClamps);
    m_song.decodedTake(takeName(2), 18000, &rightClamps);
    if (leftClamps + rightClamps > 0) {
        EXPECT_EQ(result.warnings.value(5), QString::number(leftClamps + rightClamps) + clampNote());
    }
}

TEST_F(PairExportTest, SwappingTheArgumentsSwapsTheChannels)
{
    QByteArray collected;
    const QString wav = AudioExporter::exportPair(*m_song.image, m_song.project, right(), left(), m_dir.path(), false,
                                                  QStringLiteral("invertido"), std::nullopt, {},
                                                  [&](const QByteArray& json) { collected = json; });
    const testkit::WavReport report = testkit::inspectWav(wav);
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    EXPECT_EQ(report.frameBytes, interleaved(right(), left()));
    EXPECT_EQ(report.chunks.value(QStringLiteral("bext")).left(30), QByteArray("DEMO - Tracks 16/15 V-Track 01"));
    const PairExportResult result = pairExportResultFromJson(QJsonDocument::fromJson(collected).object());
    EXPECT_EQ(result.warnings.value(2),
              QStringLiteral("Par estéreo pelo Stereo Link do mixer: pista 16 = esquerda, pista 15 = direita."));
    EXPECT_EQ(entries(m_dir.path()), QStringList{QStringLiteral("invertido.wav")});
}

TEST_F(PairExportTest, LeadingSilenceAndCancellation)
{
    int polls = 0;
    // Four events across the two renderings, then the last poll before writing.
    EXPECT_THROW(AudioExporter::exportPair(*m_song.image, m_song.project, left(), right(), m_dir.path(), true,
                                           QStringLiteral("p"), std::nullopt, {}, {}, [&] { return ++polls == 5; }),
                 CancellationError);
    EXPECT_EQ(polls, 5);
    EXPECT_TRUE(entries(m_dir.path()).isEmpty());

    const QString wav = AudioExporter::exportPair(*m_song.image, m_song.project, left(), right(), m_dir.path(), true,
                                                  QStringLiteral("p"));
    const testkit::WavReport report = testkit::inspectWav(wav);
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    EXPECT_EQ(report.frames, 30000);
    EXPECT_EQ(report.frameBytes.left(10000 * 4), QByteArray(10000 * 4, '\0'));
    EXPECT_EQ(report.frameBytes.mid(10000 * 4), interleaved(left(), right()));
}

} // namespace
} // namespace tapegrove
