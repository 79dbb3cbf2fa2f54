#include "model/tapegrove_model.h"

#include "model/export_planning.h"
#include "model/export_runs.h"
#include "model/grouping.h"
#include "testing/fake_services.h"
#include "testing/file_fixtures.h"
#include "testing/limited_folder.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/outside_program.h"
#include "testing/qt_printers.h"
#include "testing/synthetic_song.h"
#include "testing/user_folders.h"
#include "testing/wav_probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::FakeModel;
using testkit::folderTree;
using testkit::jq;
using testkit::randomTakePayload;
using testkit::SongBuilder;
using testkit::StoredEvent;
using testkit::SyntheticSong;

// mido's reading of a MIDI file: "<tick> <type> [value]" per message.
QStringList midoMessages(const QString& path)
{
    static const char* const kScript = R"PY(
import sys, mido
tick = 0
for m in mido.MidiFile(sys.argv[1]).tracks[0]:
    tick += m.time
    value = {'set_tempo': 'tempo', 'track_name': 'name'}.get(m.type)
    print(tick, m.type, getattr(m, value) if value else '')
)PY";
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kScript), path});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {QStringLiteral("mido failed: ") + QString::fromUtf8(process.readAllStandardError())};
    QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.trimmed();
    return lines;
}

TrackGroup group(const QString& name, QStringList ids)
{
    TrackGroup g;
    g.id = name + QStringLiteral("-id");
    g.name = name;
    g.trackIDs = std::move(ids);
    return g;
}

// Tracks 1 and 2 (V-Track 1) recorded together and linked as a pair, track 3
// on V-Tracks 1 and 2, track 4 on V-Track 1; 120 then 92.5 BPM. Scene 1 (last
// used) plays V-Track 2 on track 3 and V-Track 5 on track 4, which is empty.
SyntheticSong fourTracks(int seconds = 1)
{
    const auto blocks = static_cast<std::uint32_t>(seconds * 48000 / 16);
    testkit::MixerRecord mixer;
    mixer.links[0] = 1;
    mixer.links[1] = 1;
    mixer.stored = {1, 0, 0, 0, 0, 0, 0, 0};
    mixer.scenes[0][2] = 1;
    mixer.scenes[0][3] = 4;
    mixer.lastScene = 0;
    const int takeBlocks = std::max(1, seconds * 48000 / 32768 + 1);
    SongBuilder builder(0);
    builder.name(QStringLiteral("DEMO"))
        .tempo(testkit::TempoEntry{})
        .tempo(testkit::TempoEntry{0, 0, 925, 8, 19, 0})
        .mixer(mixer);
    for (int take = 1; take <= 5; ++take)
        builder.take(take, randomTakePayload(takeBlocks, 40 + take));
    builder.event(StoredEvent{1, 1, 0, blocks, 0, 1})
        .event(StoredEvent{2, 1, 0, blocks, 0, 2})
        .event(StoredEvent{3, 1, blocks / 2, blocks, 0, 3})
        .event(StoredEvent{3, 2, 0, blocks, 0, 4})
        .event(StoredEvent{4, 1, 0, blocks, 0, 5});
    return builder.build();
}

class ExportRunsTest : public ::testing::Test {
protected:
    ExportRunsTest() { model->setDestination(m_destination.path()); }
    ~ExportRunsTest() override { QThreadPool::globalInstance()->waitForDone(); }

    void select(MusicProject project)
    {
        const QString id = project.id;
        testkit::listAndSelect(*model, {std::move(project)}, id, m_song.image);
    }

    // Runs the action and waits until the run's results are in the model.
    void runAndWait(const std::function<void()>& action)
    {
        action();
        QCoreApplication::processEvents(); // the sheet's posted start
        internals().exportRuns().waitForWorker();
        ASSERT_TRUE(testkit::waitUntil([&] { return !model->busy(); }));
    }

    QStringList logLines() const
    {
        QStringList lines = model->log().split(u'\n');
        lines.removeLast();
        return lines;
    }

    QStringList header() const
    {
        return {QStringLiteral("Tapegrove"), QStringLiteral("Origem: ") + m_song.image->url(),
                QStringLiteral("SHA-256: ") + m_song.image->digest(), m_song.image->warning(), QString()};
    }

    QStringList tempoLines() const
    {
        return {QStringLiteral("Andamento: 120 BPM · compasso 4/4 (lido do backup, interpretação preliminar)"),
                QStringLiteral("   muda no compasso 9: 92.5 BPM · 4/4")};
    }

    QString root() const { return model->lastExport().value_or(QString()); }
    testkit::ModelInternals internals() const { return testkit::internals(*model); }

    testkit::UserFolders m_folders;
    FakeModel model;
    QTemporaryDir m_destination;
    SyntheticSong m_song = fourTracks();
};

TEST_F(ExportRunsTest, AllVTracksOfEveryGroupWithStereoPairsTempoMapAndInformation)
{
    select(m_song.project);
    internals().selectedSong().setGroups(
        {group(QStringLiteral("Base · ritmo"), {QStringLiteral("2-1"), QStringLiteral("1-1")}),
         group(QStringLiteral("Vozes"), {QStringLiteral("3-2"), QStringLiteral("3-1"), QStringLiteral("4-1")})});
    model->setExportTempoMIDI(true);
    model->setExportFormat(TapegroveModel::ExportFormat::Wav);
    model->setExportScope(TapegroveModel::ExportScope::All);
    model->setShowExport(true);
    runAndWait([&] { model->performExport(); });
    EXPECT_FALSE(model->showExport());

    const QString describe1 = Grouping::describe(model->groups()[0], m_song.project);
    const QString describe2 = Grouping::describe(model->groups()[1], m_song.project);
    const QStringList expected =
        header() + QStringList{QStringLiteral("Grupos — DEMO")} + tempoLines()
        + QStringList{QString(),
                      QStringLiteral("01 Base - ritmo  [") + describe1 + QLatin1Char(']'),
                      QStringLiteral("   01 Base - ritmo - P01-02 V01 estereo.wav"),
                      QStringLiteral("02 Vozes  [") + describe2 + QLatin1Char(']'),
                      QStringLiteral("   02 Vozes - P03 V01.wav"),
                      QStringLiteral("   02 Vozes - P03 V02.wav"),
                      QStringLiteral("   02 Vozes - P04 V01.wav"),
                      QStringLiteral("Mapa de tempo em MIDI: Tempo - DEMO (120 BPM).mid"),
                      QStringLiteral("OK — 01 Base - ritmo/01 Base - ritmo - P01-02 V01 estereo.wav, 1.000 s"),
                      QStringLiteral("OK — 02 Vozes/02 Vozes - P03 V01.wav, 1.000 s"),
                      QStringLiteral("OK — 02 Vozes/02 Vozes - P03 V02.wav, 1.000 s"),
                      QStringLiteral("OK — 02 Vozes/02 Vozes - P04 V01.wav, 1.000 s"),
                      QStringLiteral("4/4 WAV(s) concluído(s).")};
    EXPECT_EQ(logLines(), expected);
    EXPECT_EQ(model->status(), QStringLiteral("4/4 WAV(s) concluído(s)."));
    EXPECT_EQ(model->progress(), 1.0);
    EXPECT_EQ(QFileInfo(root()).fileName(), QStringLiteral("DEMO - 120 BPM (WAV)"));

    QFile report(QDir(root()).filePath(QStringLiteral("VS-1680 Info/Relatorio.txt")));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(report.readAll()), model->log());

    const testkit::WavReport stereo = testkit::inspectWav(
        QDir(root()).filePath(QStringLiteral("01 Base - ritmo/01 Base - ritmo - P01-02 V01 estereo.wav")));
    ASSERT_TRUE(stereo.ok) << stereo.error.toStdString();
    EXPECT_EQ(stereo.soxiChannels, 2);
    EXPECT_EQ(stereo.soxiSamples, 48000);
    const testkit::WavReport late =
        testkit::inspectWav(QDir(root()).filePath(QStringLiteral("02 Vozes/02 Vozes - P03 V01.wav")));
    ASSERT_TRUE(late.ok) << late.error.toStdString();
    EXPECT_EQ(late.soxiChannels, 1);
    EXPECT_EQ(late.soxiSamples, 48000) << "from timeline zero";

    const QString info = QDir(root()).filePath(QStringLiteral("VS-1680 Info/info.json"));
    EXPECT_EQ(jq(QStringLiteral("[.[] | [.group, .groupFolder, has(\"left\")]]"), info),
              QStringLiteral(R"x([["Base · ritmo","01 Base - ritmo",true],["Vozes","02 Vozes",false],)x"
                             R"x(["Vozes","02 Vozes",false],["Vozes","02 Vozes",false]])x"));
    EXPECT_EQ(jq(QStringLiteral("[.[] | .tempo] | unique"), info),
              QStringLiteral("[\"") + tempoLines().join(QStringLiteral(" | ")) + QStringLiteral("\"]"));

    EXPECT_EQ(midoMessages(QDir(root()).filePath(QStringLiteral("Tempo - DEMO (120 BPM).mid"))),
              (QStringList{QStringLiteral("0 track_name Tempo - DEMO"), QStringLiteral("0 time_signature"),
                           QStringLiteral("0 set_tempo 500000"), QStringLiteral("15360 set_tempo 648649"),
                           QStringLiteral("15360 end_of_track")}));
}

TEST_F(ExportRunsTest, MarkedVTracksKeepTheGroupNumbersAndStereoCanBeSplit)
{
    select(m_song.project);
    internals().selectedSong().setGroups({group(QStringLiteral("A"), {QStringLiteral("1-1"), QStringLiteral("2-1")}),
                                          group(QStringLiteral("B"), {QStringLiteral("3-1")}),
                                          group(QStringLiteral("C"), {QStringLiteral("4-1"), QStringLiteral("3-2")})});
    model->setSelectedTracks({QStringLiteral("1-1"), QStringLiteral("2-1"), QStringLiteral("4-1")});
    model->setJoinStereo(false);
    model->setLeadingSilence(false);
    model->setExportScope(TapegroveModel::ExportScope::Marked);
    runAndWait([&] { model->performExport(); });

    EXPECT_EQ(folderTree(root()),
              (QStringList{QStringLiteral("01 A"), QStringLiteral("01 A/01 A - P01 V01.wav"),
                           QStringLiteral("01 A/01 A - P02 V01.wav"), QStringLiteral("03 C"),
                           QStringLiteral("03 C/03 C - P04 V01.wav"), QStringLiteral("VS-1680 Info"),
                           QStringLiteral("VS-1680 Info/Relatorio.txt"), QStringLiteral("VS-1680 Info/info.json")}));
    EXPECT_EQ(jq(QStringLiteral("length"), QDir(root()).filePath(QStringLiteral("VS-1680 Info/info.json"))),
              QStringLiteral("3"));
    EXPECT_EQ(model->status(), QStringLiteral("3/3 WAV(s) concluído(s)."));

    // Nothing marked: nothing happens.
    internals().jobStatus().clearLog();
    const QString before = root();
    model->setSelectedTracks({});
    model->performExport();
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(model->log(), QString());
    EXPECT_EQ(root(), before);
}

TEST_F(ExportRunsTest, ScenesExportWhatTheyPlayAndNoteWhatIsMissing)
{
    select(m_song.project);
    model->setLeadingSilence(false);
    model->setExportScope(TapegroveModel::ExportScope::Scenes);
    ASSERT_EQ(model->scenes().size(), 2u);
    runAndWait([&] { model->performExport(); });

    const QStringList expected =
        header() + QStringList{QStringLiteral("Cenas — DEMO")} + tempoLines()
        + QStringList{QString(),
                      QStringLiteral("00 Mix ao salvar"),
                      QStringLiteral("   Mix ao salvar - P01-02 V01 estereo.wav"),
                      QStringLiteral("   Mix ao salvar - P03 V01.wav"),
                      QStringLiteral("   Mix ao salvar - P04 V01.wav"),
                      QStringLiteral("01 Cena 1  (última cena usada)"),
                      QStringLiteral("   Cena 1 - P01-02 V01 estereo.wav"),
                      QStringLiteral("   Cena 1 - P03 V02.wav"),
                      QStringLiteral("   (pista 04 aponta para V-Track 05, que está vazia)"),
                      QStringLiteral("OK — 00 Mix ao salvar/Mix ao salvar - P01-02 V01 estereo.wav, 1.000 s"),
                      QStringLiteral("OK — 00 Mix ao salvar/Mix ao salvar - P03 V01.wav, 0.500 s"),
                      QStringLiteral("OK — 00 Mix ao salvar/Mix ao salvar - P04 V01.wav, 1.000 s"),
                      QStringLiteral("OK — 01 Cena 1/Cena 1 - P01-02 V01 estereo.wav, 1.000 s"),
                      QStringLiteral("OK — 01 Cena 1/Cena 1 - P03 V02.wav, 1.000 s"),
                      QStringLiteral("5/5 WAV(s) concluído(s).")};
    EXPECT_EQ(logLines(), expected);
    EXPECT_EQ(
        jq(QStringLiteral("[.[] | .group] | unique"), QDir(root()).filePath(QStringLiteral("VS-1680 Info/info.json"))),
        QStringLiteral(R"(["Cena 1","Mix ao salvar"])"));
    const testkit::WavReport late =
        testkit::inspectWav(QDir(root()).filePath(QStringLiteral("00 Mix ao salvar/Mix ao salvar - P03 V01.wav")));
    ASSERT_TRUE(late.ok) << late.error.toStdString();
    EXPECT_EQ(late.soxiSamples, 24000) << "from the track's first event";
}

TEST_F(ExportRunsTest, AScenePlayingOnlyEmptyVTracksStillListsItsNotes)
{
    select(m_song.project);
    MixScene empty;
    empty.index = 4;
    empty.vtracks.fill(9);
    MixScene mix = model->scenes().front();
    runAndWait([&] { model->exportScenes({empty, mix}); });
    const QStringList lines = logLines();
    const qsizetype at = lines.indexOf(QStringLiteral("04 Cena 4"));
    ASSERT_GE(at, 0) << model->log().toStdString();
    EXPECT_EQ(lines[at + 1], QStringLiteral("   (pista 01 aponta para V-Track 09, que está vazia)"));
    EXPECT_EQ(model->status(), QStringLiteral("3/3 WAV(s) concluído(s)."));

    // No scene with anything to export: no run at all.
    internals().jobStatus().clearLog();
    model->exportScenes({empty});
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(model->log(), QString());
}

TEST_F(ExportRunsTest, NamesWithAccentsSlashesDollarsAndEightyCharacters)
{
    MusicProject project = m_song.project;
    project.name = QStringLiteral("Canção/Ensaio $1");
    const QString longName = QString(80, QChar(0x6B4C)); // 歌, three bytes
    for (AudioTrack& track : project.tracks) {
        if (track.id() == QStringLiteral("3-1"))
            track.name = QString(80, QChar(0x00E3));
        if (track.id() == QStringLiteral("4-1"))
            track.name = longName;
    }
    select(project);
    internals().selectedSong().setGroups({group(longName, {QStringLiteral("3-1"), QStringLiteral("4-1")})});
    model->setExportScope(TapegroveModel::ExportScope::All);
    runAndWait([&] { model->performExport(); });

    EXPECT_EQ(QFileInfo(root()).fileName(), QStringLiteral("Canção-Ensaio _1 - 120 BPM (WAV)"));
    EXPECT_EQ(model->status(), QStringLiteral("2/2 WAV(s) concluído(s).")) << model->log().toStdString();
    QStringList wavs;
    for (const QString& path : folderTree(root())) {
        EXPECT_LE(QFileInfo(path).fileName().toUtf8().size(), 255) << path.toStdString();
        if (path.endsWith(QStringLiteral(".wav")))
            wavs.append(path);
    }
    ASSERT_EQ(wavs.size(), 2);
    for (const QString& wav : wavs) {
        EXPECT_TRUE(wav.startsWith(QStringLiteral("01 ") + longName + QLatin1Char('/')));
        const testkit::WavReport report = testkit::inspectWav(QDir(root()).filePath(wav));
        EXPECT_TRUE(report.ok) << wav.toStdString() << report.error.toStdString();
    }
    EXPECT_TRUE(wavs.filter(QStringLiteral(" (P03 V01).wav")).size() == 1);
    EXPECT_TRUE(wavs.filter(QStringLiteral(" (P04 V01).wav")).size() == 1);
    EXPECT_EQ(jq(QStringLiteral("[.[] | .group == \"") + longName + QStringLiteral("\"] | all"),
                 QDir(root()).filePath(QStringLiteral("VS-1680 Info/info.json"))),
              QStringLiteral("true"));
}

TEST_F(ExportRunsTest, AnExistingTargetFolderIsNeverReused)
{
    select(m_song.project);
    ASSERT_TRUE(QDir(m_destination.path()).mkpath(QStringLiteral("DEMO - 120 BPM (WAV)/01 A")));
    runAndWait([&] { model->exportEverything(); });
    EXPECT_EQ(QFileInfo(root()).fileName(), QStringLiteral("DEMO - 120 BPM 2 (WAV)"));
    EXPECT_EQ(folderTree(QDir(m_destination.path()).filePath(QStringLiteral("DEMO - 120 BPM (WAV)"))),
              QStringList{QStringLiteral("01 A")});
}

TEST_F(ExportRunsTest, AReadOnlyDestinationIsAClearErrorAndWritesNothing)
{
    select(m_song.project);
    const testkit::LimitedFolder locked = testkit::LimitedFolder::readOnly(m_destination.path());
    if (!locked.available())
        GTEST_SKIP() << "no read-only folder on this machine";
    model->setDestination(locked.path());
    model->exportEverything();
    EXPECT_FALSE(model->busy());
    EXPECT_TRUE(model->status().startsWith(QStringLiteral("ERRO — Falha ao criar ") + locked.path()
                                           + QStringLiteral("/DEMO - 120 BPM (WAV): ")))
        << model->status().toStdString();
    EXPECT_EQ(model->log(), model->status() + QLatin1Char('\n'));
    EXPECT_EQ(model->lastExport(), std::nullopt);
    EXPECT_TRUE(folderTree(locked.path()).isEmpty());
}

TEST_F(ExportRunsTest, WithoutAFolderThePanelAsksAndACancelEndsSilently)
{
    select(m_song.project);
    model->setDestination(std::nullopt);
    runAndWait([&] { model->performExport(); });
    ASSERT_EQ(model.panels->shown.size(), 1u);
    EXPECT_EQ(model.panels->shown[0].title, QStringLiteral("Pasta dos WAVs"));
    EXPECT_TRUE(model.panels->shown[0].foldersOnly);
    EXPECT_TRUE(model.panels->shown[0].mayCreateFolders);
    EXPECT_EQ(model->log(), QString());
    EXPECT_EQ(model->lastExport(), std::nullopt);

    model.panels->willChoose({m_destination.path()});
    runAndWait([&] { model->performExport(); });
    EXPECT_EQ(model->destination(), m_destination.path());
    EXPECT_EQ(model->status(), QStringLiteral("4/4 WAV(s) concluído(s)."));
}

TEST_F(ExportRunsTest, ARunNeverStartsWhileAnotherJobIsBusyAndAMixerReportLeavesTheRunBusy)
{
    select(m_song.project);
    model->prepareMixer(false);
    ASSERT_TRUE(model->busy());
    model->exportEverything();
    EXPECT_EQ(model->lastExport(), std::nullopt);
    EXPECT_TRUE(folderTree(m_destination.path()).isEmpty());
    model.mixer->completePreparation();
    ASSERT_FALSE(model->busy());

    // A run holds busy; a mixer report arriving meanwhile does not release it.
    model->exportEverything();
    ASSERT_TRUE(model->busy());
    model.mixer->reportProgress(1.0, QStringLiteral("Mixer pronto."));
    EXPECT_TRUE(model->busy());
    internals().exportRuns().waitForWorker();
    ASSERT_TRUE(testkit::waitUntil([&] { return !model->busy(); }));
    EXPECT_EQ(model->status(), QStringLiteral("4/4 WAV(s) concluído(s)."));
}

TEST_F(ExportRunsTest, CancellingARunKeepsFinishedFilesAndLeavesNothingPartial)
{
    m_song = fourTracks(20);
    select(m_song.project);
    model->setJoinStereo(false);
    bool asked = false;
    QObject::connect(model.model.get(), &TapegroveModel::statusChanged, [&] {
        if (!asked && model->status().startsWith(QStringLiteral("Convertendo "))) {
            asked = true;
            model->cancellation()->cancel();
        }
    });
    // The event loop runs meanwhile, so the request comes while the worker writes.
    model->exportEverything();
    ASSERT_TRUE(testkit::waitUntil([&] { return !model->busy(); }, 60000));
    EXPECT_TRUE(model->status().startsWith(QStringLiteral("Conversão cancelada — "))) << model->status().toStdString();
    EXPECT_TRUE(
        model->log().contains(QStringLiteral("\nCancelado pelo usuário; arquivos concluídos foram preservados.\n")));
    const QStringList files = folderTree(root());
    int written = 0;
    for (const QString& path : files) {
        EXPECT_FALSE(path.endsWith(QStringLiteral(".partial"))) << path.toStdString();
        if (path.endsWith(QStringLiteral(".wav"))) {
            ++written;
            EXPECT_TRUE(model->log().contains(QStringLiteral("OK — ") + path + QStringLiteral(", ")));
        }
    }
    EXPECT_LT(written, 5);
    EXPECT_TRUE(model->log().contains(QStringLiteral("\n") + QString::number(written)
                                      + QStringLiteral("/5 WAV(s) concluído(s).\n")));
    EXPECT_EQ(jq(QStringLiteral("length"), QDir(root()).filePath(QStringLiteral("VS-1680 Info/info.json"))),
              QString::number(written));
}

} // namespace
} // namespace tapegrove
